// The data-object generator: reads ASN.1 modules with their side files and
// writes the generated classes of the modules asked for.
//
//   datagen -o OUTDIR -m MODULE.asn [-m MODULE.asn ...] [-i IMPORTED.asn ...]
//
// The side file of X.asn is X.opts beside it.  Files whose text did not
// change are left alone, so that a rerun rebuilds only what changed.

#include "asnmodule.hpp"
#include "codewriter.hpp"
#include "outfiles.hpp"

#include <iostream>

using namespace datagen;

namespace {

SAsnModule s_Load(const std::string& file)
{
    SAsnModule m = ParseModule(ReadFile(file), file);
    std::string side = file;
    size_t dot = side.rfind('.');
    side = (dot == std::string::npos ? side : side.substr(0, dot)) + ".opts";
    ParseSideFile(ReadFile(side), side, m);
    size_t slash = file.rfind('/');
    m.stem = file.substr(slash == std::string::npos ? 0 : slash + 1);
    m.stem = m.stem.substr(0, m.stem.rfind('.'));
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    std::vector<std::string> modules, imports;
    for (int i = 1;  i < argc;  ++i) {
        std::string a = argv[i];
        if (i + 1 < argc && a == "-o") {
            out = argv[++i];
        } else if (i + 1 < argc && a == "-m") {
            modules.push_back(argv[++i]);
        } else if (i + 1 < argc && a == "-i") {
            imports.push_back(argv[++i]);
        } else {
            std::cerr << "usage: datagen -o OUTDIR -m MODULE.asn ... [-i MODULE.asn ...]\n";
            return 2;
        }
    }
    if (out.empty() || modules.empty()) {
        std::cerr << "usage: datagen -o OUTDIR -m MODULE.asn ... [-i MODULE.asn ...]\n";
        return 2;
    }
    try {
        std::vector<SAsnModule> loaded;
        for (const std::string& f : modules) {
            loaded.push_back(s_Load(f));
        }
        size_t own = loaded.size();
        for (const std::string& f : imports) {
            loaded.push_back(s_Load(f));
        }
        TModules all;
        for (const SAsnModule& m : loaded) {
            if (!all.emplace(m.name, &m).second) {
                throw CParseError("module " + m.name + " given twice");
            }
        }
        for (size_t k = 0;  k < own;  ++k) {
            // several modules may share a directory: the file stem tells them apart
            WriteFiles(out, loaded[k].FileStem() + ".files", WriteModule(loaded[k], all));
        }
    } catch (const CParseError& e) {
        std::cerr << "datagen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
