#pragma once

// Registers the system's services: IShip as one shared TShip, created at its first request.
void RegisterServices();
