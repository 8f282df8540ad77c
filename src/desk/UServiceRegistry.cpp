#include "desk/UServiceRegistry.h"

#include "foundation/EBadgoraError.h"

TServiceRegistry &TServiceRegistry::Instance()
{
    static TServiceRegistry registry;
    return registry;
}

void TServiceRegistry::RegisterShip(TShipFactory AFactory)
{
    FShipFactory = std::move(AFactory);
    FShip.reset();
}

void TServiceRegistry::RegisterEncoder(TEncoderFactory AFactory)
{
    FEncoderFactory = std::move(AFactory);
}

std::shared_ptr<IShip> TServiceRegistry::Ship()
{
    if (!FShip) {
        if (!FShipFactory)
            throw EBadgoraError(QStringLiteral("Für IShip ist kein Dienst registriert."));
        FShip = FShipFactory();
    }
    return FShip;
}

std::unique_ptr<IEncoder> TServiceRegistry::NewEncoder()
{
    if (!FEncoderFactory)
        throw EBadgoraError(QStringLiteral("Für IEncoder ist kein Dienst registriert."));
    return FEncoderFactory();
}

void TServiceRegistry::Clear()
{
    FShip.reset();
    FShipFactory = nullptr;
    FEncoderFactory = nullptr;
}
