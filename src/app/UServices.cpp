/*
 * Hands the service registry factory functions, not objects, so registering itself builds neither
 * a ship nor an encoder.
 */
#include "app/UServices.h"

#include "foundation/UServiceRegistry.h"
#include "encoder/TEncoder.h"
#include "ship/UShip.h"

void RegisterServices()
{
    TServiceRegistry::Instance().RegisterShip([] { return std::make_shared<TShip>(); });
    TServiceRegistry::Instance().RegisterEncoder([] { return std::make_unique<TEncoder>(); });
}
