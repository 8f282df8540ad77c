#pragma once

#include "desk/USALTOInterface.h"

#include <functional>
#include <memory>

// The service registry: IShip yields one shared instance, created at its first request;
// every request for IEncoder yields a new object.
class TServiceRegistry {
public:
    using TShipFactory = std::function<std::shared_ptr<IShip>()>;
    using TEncoderFactory = std::function<std::unique_ptr<IEncoder>()>;

    static TServiceRegistry &Instance();

    void RegisterShip(TShipFactory AFactory);
    void RegisterEncoder(TEncoderFactory AFactory);

    // Throws EBadgoraError when nothing is registered.
    std::shared_ptr<IShip> Ship();
    std::unique_ptr<IEncoder> NewEncoder();

    // Forgets the registrations and the shared instance.
    void Clear();

private:
    TShipFactory FShipFactory;
    TEncoderFactory FEncoderFactory;
    std::shared_ptr<IShip> FShip;
};
