#pragma once

// Registers the system's services: IShip as one shared TShip, created at its first request;
// IEncoder as a new TEncoder for every request.
void RegisterServices();
