// An alias file, or an alias-set file holding alias files, resolved into
// a tree over a small volume, then every total and title of the tree.  The
// input: a mode byte (bit 0: the rest is "index.alx" instead of "a.pal"),
// then the file.  Beside it lie the volume "v" and an alias file "b" over
// it, so that a list can name volumes and alias files that exist.
#include "../fuzz_files.hpp"
#include "seqdb_writer.hpp"

#include "seqdbalias.hpp"

#include <corelib/vornstr.hpp>

#include <cstdio>

using namespace vorn;
using namespace vorn::seqdb_test;

static std::string s_Scratch(void)
{
    const std::string dir = fuzz_files::TempDir("seqdb_alias");
    if (dir.empty())
        return dir;
    const std::vector<std::vector<std::uint8_t>> seqs = {{1, 2, 3}, {4, 5}};
    WriteProfileVolume(dir + "/v", ConsensusFixture(seqs), seqs, "volume v");
    WriteAliasFile(dir + "/b", {"v"}, "alias b", {{"NSEQ", "2"}});
    return dir;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = s_Scratch();
    if (dir.empty() || size < 1)
        return 0;
    const bool alias_set = data[0] & 1;
    remove((dir + "/a.pal").c_str());
    remove((dir + "/index.alx").c_str());
    if (!fuzz_files::WriteFile(dir + (alias_set ? "/index.alx" : "/a.pal"), data + 1, size - 1))
        return 0;

    CSeqDBAtlasHolder holder(false, nullptr);
    CSeqDBAtlas& atlas = holder.Get();
    try {
        CRef<CSeqDBAliasFile> alias(new CSeqDBAliasFile(atlas, dir + "/a", 'p'));
        CSeqDBVolSet volset(atlas, alias->GetVolumeNames(), 'p', nullptr, nullptr);
        alias->GetTitle(volset);
        alias->NeedTotalsScan(volset);
        std::vector<std::string> masks;
        alias->GetMaskList(masks);
        try {
            alias->GetNumSeqs(volset);
            alias->GetNumSeqsStats(volset);
            alias->GetNumOIDs(volset);
            alias->GetTotalLength(volset);
            alias->GetTotalLengthStats(volset);
            alias->GetVolumeLength(volset);
            alias->GetMinLength(volset);
            alias->GetMembBit(volset);
        } catch (const CStringException&) {
            // A number that is none is the caller's to report.
        }
        std::map<std::string, std::vector<CSeqDBAliasNode::TVarList>> values;
        alias->GetAliasFileValues(values, volset);
    } catch (const CSeqDBException&) {
    }
    return 0;
}
