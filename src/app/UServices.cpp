/*
 * Hands the service registry its two factories; the encoder's one looks up the registered ship
 * when it runs.
 */
#include "app/UServices.h"

#include "desk/UServiceRegistry.h"
#include "desk/UShip.h"
#include "encoder/TEncoder.h"

void RegisterServices()
{
    TServiceRegistry::Instance().RegisterShip([] { return std::make_shared<TShip>(); });
    TServiceRegistry::Instance().RegisterEncoder(
        [] { return std::make_unique<TEncoder>(TServiceRegistry::Instance().Ship()); });
}
