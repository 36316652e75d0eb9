/*
 * Builds a complete, consistent set of gene-information files in a temporary directory.
 * WriteGeneFiles writes the gene records first and notes the offset of each, then derives the
 * index records from those offsets and from the links in SGeneData. WriteRecords sorts each index
 * by its key before writing it raw, because the reader searches it by halving. CScratchDir
 * supplies the directory and deletes it with its contents when it goes out of scope.
 */
#ifndef GENE_INFO_READER_TEST___GENE_FILES__HPP
#define GENE_INFO_READER_TEST___GENE_FILES__HPP

// A directory of gene-information files written through the library's own
// writers, for the reader's tests and for the report helpers' tests.

#include <objtools/tovin/gene_info_reader/file_utils.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace gene_test {

using vorn::CGeneFileUtils;
using vorn::CGeneInfo;
using vorn::CRef;

class CScratchDir
{
public:
    CScratchDir(void)
    {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp overwrites the six X characters in place, so it needs a writable string; after
        // the call `tmpl` is the real path. An empty TMPDIR is treated like an unset one.
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/gene_info_XXXXXX";
        if ( !mkdtemp(&tmpl[0]) ) {
            throw std::runtime_error("cannot create a scratch directory");
        }
        m_Path = tmpl;
    }
    ~CScratchDir(void)
    {
        // The error-code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& Path(void) const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

/// What the five files hold: gene records in data-file order, gi to gene
/// id pairs and gene id to (RNA, protein, genomic) gi rows, in any order.
struct SGeneData {
    std::vector<CRef<CGeneInfo>> genes;
    std::vector<std::pair<int, int>> gi_to_gene;
    std::vector<std::vector<int>> gene_to_gi;
};

// `records` is taken by value, so sorting leaves the caller's order alone. The stable sort keeps
// records with equal keys in the order they were given.
template <class TRecord>
inline void WriteRecords(const std::string& path, std::vector<TRecord> records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const TRecord& a, const TRecord& b) { return a.n1 < b.n1; });
    std::ofstream out;
    if ( !CGeneFileUtils::OpenBinaryOutputFile(path, out) ) {
        throw std::runtime_error("cannot write " + path);
    }
    out.write(reinterpret_cast<const char*>(records.data()),
              static_cast<std::streamsize>(records.size() * sizeof(TRecord)));
}

/// Writes "geneinfo.*" into `dir`; offsets come from the data writer.
inline void WriteGeneFiles(const std::string& dir, const SGeneData& data)
{
    std::ofstream out;
    if ( !CGeneFileUtils::OpenBinaryOutputFile(dir + "/geneinfo.dat", out) ) {
        throw std::runtime_error("cannot write the data file");
    }
    std::map<int, int> offsets;
    std::vector<CGeneFileUtils::STwoIntRecord> gene_to_offset;
    int offset = 0;
    for (const CRef<CGeneInfo>& gene : data.genes) {
        // Both notes are taken before WriteGeneInfo, which advances `offset` to the start of the
        // next record.
        offsets[gene->GetGeneId()] = offset;
        gene_to_offset.push_back({gene->GetGeneId(), offset});
        CGeneFileUtils::WriteGeneInfo(out, gene, offset);
    }
    out.close();

    std::vector<CGeneFileUtils::STwoIntRecord> gi_to_gene, gi_to_offset;
    for (const auto& link : data.gi_to_gene) {
        gi_to_gene.push_back({link.first, link.second});
        const auto found = offsets.find(link.second);
        // A link to a gene without a record goes into the gi-to-gene file but gets no offset
        // record. Such a gi is therefore found in one lookup mode and absent in the other.
        if (found != offsets.end()) {
            gi_to_offset.push_back({link.first, found->second});
        }
    }
    std::vector<CGeneFileUtils::SFourIntRecord> gene_to_gi;
    for (const std::vector<int>& row : data.gene_to_gi) {
        // at() makes a row with fewer than four numbers throw.
        gene_to_gi.push_back({row.at(0), row.at(1), row.at(2), row.at(3)});
    }
    WriteRecords(dir + "/geneinfo.g2i", gi_to_gene);
    WriteRecords(dir + "/geneinfo.i2o", gene_to_offset);
    WriteRecords(dir + "/geneinfo.g2o", gi_to_offset);
    WriteRecords(dir + "/geneinfo.i2g", gene_to_gi);
}

}  // namespace gene_test

#endif
