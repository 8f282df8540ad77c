#include "app/UServices.h"

#include "foundation/UServiceRegistry.h"
#include "ship/UShip.h"

void RegisterServices()
{
    TServiceRegistry::Instance().RegisterShip([] { return std::make_shared<TShip>(); });
}
