#include "signatures/USignaturePadFactory.h"

namespace {

TSignaturePadFactory &InstalledFactory()
{
    static TSignaturePadFactory factory;
    return factory;
}

// The vendor's pad control of this platform. None is built in yet; a Windows build adds the signotec
// backend here.
std::unique_ptr<ISignaturePad> CreatePlatformSignaturePad()
{
    return nullptr;
}

} // namespace

void SetSignaturePadFactory(TSignaturePadFactory AFactory)
{
    InstalledFactory() = std::move(AFactory);
}

std::unique_ptr<ISignaturePad> CreateSignaturePad()
{
    if (InstalledFactory())
        return InstalledFactory()();
    return CreatePlatformSignaturePad();
}
