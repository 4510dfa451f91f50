/*
 * Opens and loads the application image, or reports where it could not be opened, and formats a
 * fatal error as one line on a given stream.
 */
#include "StartupSteps.h"

#include <memory>
#include <string>

#include "ErrorHandling.h"
#include "FileStreams.h"
#include "OString.h"

namespace StartupSteps {

bool loadApplicationImage(WindowFreeServices& services, ClientVM& vm, std::ostream& errors) {
    const CAppsString name(kImageName);
    std::unique_ptr<VANTEL::FileInputStream> stream(services.openFileForReading(name));
    if (!stream || !stream->isOpen()) {
        CAppsString path;
        // resolve's result is ignored, so the message shows path as resolve left it.
        services.applicationFiles().resolve(name, path);
        errors << "Failed to open '" << path.toUtf8String() << "'\n";
        errors.flush();
        return false;
    }
    // The stream is owned here and is deleted once loading returns or throws.
    vm.loadApplication(*stream, name);
    return true;
}

void writeFatal(std::ostream& errors) {
    OString message;
    ErrorHandling::errorMessage(message);
    writeFatal(errors, message);
}

void writeFatal(std::ostream& errors, const OString& message) {
    std::string line("FATAL: ");
    // Like the log, each unit keeps only its low 8 bits.
    for (TInt32 i = 0; i < message.length(); ++i) line.push_back(char(message.units()[i] & 0xFF));
    line.push_back('\n');
    errors.write(line.data(), std::streamsize(line.size()));
    errors.flush();
}

}  // namespace StartupSteps
