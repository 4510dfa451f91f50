#pragma once
// Host services offered to the compiled-in extensions that need more than the
// framework services (the video player resolves its file names here).
#include "FrameworkServices.h"
#include "OString.h"

class DLLServices {
public:
    virtual ~DLLServices() = default;
    // The path inside the application directory: its separators converted,
    // every doubled separator collapsed into one, joined to the directory.
    virtual OString resolveApplicationPath(const OString& path) = 0;
    // A service without function; always false.
    virtual bool reservedService() = 0;
};

class DLLServicesImpl final : public DLLServices {
public:
    explicit DLLServicesImpl(FrameworkServices& services) : mServices(services) {}
    OString resolveApplicationPath(const OString& path) override;
    bool reservedService() override { return false; }

private:
    FrameworkServices& mServices;
};
