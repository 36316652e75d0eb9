#ifndef SERIAL_DATAGEN___CODEWRITER__HPP
#define SERIAL_DATAGEN___CODEWRITER__HPP

// Writes the generated classes of one module: for each type T a header
// objects/<dir>/T_.hpp and a source T_.cpp with class CT_Base, a header
// T.hpp with a default user class (or, when the side file names T as
// hand-written, a stand-in that the source tree's header shadows), and the
// module's own files <stem>__.hpp and <stem>__.cpp, named after the module
// file (a directory may hold several modules).

#include "asnmodule.hpp"

#include <map>
#include <string>

namespace datagen {

/// Every loaded module by name; references across modules resolve here.
typedef std::map<std::string, const SAsnModule*> TModules;

/// File name (relative, such as "include/objects/biblio/Affil_.hpp") to
/// its text; an empty text means the file must not exist.
typedef std::map<std::string, std::string> TFiles;

/// Throws CParseError for references that resolve to nothing and for
/// constructs the generator does not support.
TFiles WriteModule(const SAsnModule& module, const TModules& all);

/// "Cit-art" -> "Cit_art"; "date-issue" -> "Date_issue".
std::string ClassStem(const std::string& asnName);
std::string IdentForm(const std::string& asnName);

} // namespace datagen

#endif
