#pragma once
// The start-up steps that every host of an application shares, headless or
// with a window: opening and loading the image, and the one-line report of a
// runtime error that ends the process.
#include <ostream>

#include "ClientVM.h"
#include "OString.h"
#include "Services/WindowFreeServices.h"

namespace StartupSteps {

// The image's name in the application directory.
inline constexpr char kImageName[] = "index.mcb";

// Opens the image through the host's file service and loads it into the
// machine. When it cannot be opened, writes "Failed to open '<path>'" with
// the image's full path to `errors` and returns false. Loader errors are
// thrown.
bool loadApplicationImage(WindowFreeServices& services, ClientVM& vm, std::ostream& errors);

// Writes "FATAL: ", the low 8 bits of each unit of the thread's current error
// message, and a newline.
void writeFatal(std::ostream& errors);
// The same with a message kept from earlier.
void writeFatal(std::ostream& errors, const OString& message);

}  // namespace StartupSteps
