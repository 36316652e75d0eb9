#ifndef SERIAL_DATAGEN___ASNMODULE__HPP
#define SERIAL_DATAGEN___ASNMODULE__HPP

// The data-object generator's view of an ASN.1 module: the subset of the
// notation the data modules use, and the side file with the storage
// choices the notation cannot state.  Host tool: no project libraries.

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace datagen {

/// A module or side file that cannot be read: "file:line: reason".
class CParseError : public std::runtime_error
{
public:
    explicit CParseError(const std::string& msg) : std::runtime_error(msg) {}
};

enum EAsnKind {
    eVisibleString,
    eUtf8String,
    eInteger,     ///< plain, or with named values when `values` is not empty
    eBoolean,
    eReal,
    eOctetString,
    eNull,
    eEnumerated,
    eSequence,
    eChoice,
    eSequenceOf,
    eSetOf,
    eTypeRef      ///< a type named by `ref`
};

struct SAsnType;

struct SEnumValue
{
    std::string name;
    long long   value = 0;
};

struct SAsnMember
{
    std::string               name;
    std::unique_ptr<SAsnType> type;
    bool        optional = false;
    bool        hasDefault = false;
    std::string defaultText;   ///< the value as written, quotes kept for strings
};

struct SAsnType
{
    EAsnKind                  kind = eNull;
    std::string               ref;      ///< eTypeRef
    std::vector<SEnumValue>   values;   ///< eEnumerated, named eInteger
    std::vector<SAsnMember>   members;  ///< eSequence, eChoice
    std::unique_ptr<SAsnType> element;  ///< eSequenceOf, eSetOf
};

struct SAsnDefinition
{
    std::string               name;
    std::unique_ptr<SAsnType> type;
    int                       line = 0;
};

/// Storage options for one member, variant or list element.
struct SStorage
{
    bool list = false;      ///< std::list (else the module's default)
    bool vector = false;    ///< std::vector
    bool set = false;       ///< std::set: ordered distinct values
    bool isUnsigned = false;
    bool wide = false;      ///< 64-bit integer
    bool narrow = false;    ///< 16-bit integer
    bool stringStore = false;  ///< a string of the string-store kind
    std::string enumName;      ///< an enumeration's own name in place of E<Member>
    bool byteEnum = false;  ///< one-byte enumeration
    bool delay = false;     ///< member parsed on first access
};

struct SSideFile
{
    std::string directory;          ///< objects/<directory>
    bool        vectorDefault = false;
    std::set<std::string> userClasses;   ///< hand-written in the source tree
    std::set<std::string> postRead;      ///< user class has PostRead(), run after reading
    std::set<std::string> byteEnums;     ///< module-level enumerations held in one byte
    std::set<std::string> stringStores;  ///< module-level strings of the string-store kind
    std::map<std::string, SStorage> paths;  ///< "Type.member[.E]" -> options
};

struct SAsnModule
{
    std::string                 name;
    /// The module file's name without directory and extension; it names the
    /// module's own generated files.  Empty: the side file's directory.
    std::string                 stem;
    std::vector<SAsnDefinition> definitions;
    std::map<std::string, std::string> imports;  ///< type -> module
    SSideFile                   side;

    const SAsnDefinition* Find(const std::string& type) const;
    const std::string& FileStem(void) const { return stem.empty() ? side.directory : stem; }
};

/// Parse module text; `file` names it in errors.
SAsnModule ParseModule(const std::string& text, const std::string& file);
/// Parse side-file text into `module.side`; paths must name members.
void ParseSideFile(const std::string& text, const std::string& file,
                   SAsnModule& module);

std::string ReadFile(const std::string& path);

} // namespace datagen

#endif
