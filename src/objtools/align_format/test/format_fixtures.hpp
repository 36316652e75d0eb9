#ifndef OBJTOOLS_ALIGN_FORMAT_TEST_FORMAT_FIXTURES__HPP
#define OBJTOOLS_ALIGN_FORMAT_TEST_FORMAT_FIXTURES__HPP

// The alignment fixtures and the names the report-helper tests use.

#include "../../alnmgr/test/aln_fixtures.hpp"
#include "../../../cgi/test/cgi_test_env.hpp"
#include <objtools/align_format/align_format_util.hpp>
#include <cgi/cgictx.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <serial/objostr.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;
using namespace vorn::align_format;

typedef CAlignFormatUtil U;

// A GET request with that query string and nothing else of the process.
inline std::unique_ptr<CCgiContext> Request(const std::string& query)
{
    cgi_test::TVars vars{{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", query}};
    return std::unique_ptr<CCgiContext>(
        new CCgiContext(static_cast<ICgiSessionStorage*>(0), 0,
                        new cgi_test::CTestEnvironment(vars), 0, 0, -1, -1, 256,
                        CCgiRequest::fTakeEnvironment));
}

// A database sequence: its ordinal id, title and header of definition lines
// (one per title, with its tax id).  A line given an id of its own (Seq-id
// value text) names the sequence by it, and the sequence carries it too.
inline CRef<CSeq_entry> Subject(int oid, const std::string& letters,
                                const std::vector<std::pair<std::string, int>>& lines,
                                const std::list<int>& links = std::list<int>(),
                                const std::vector<std::string>& line_ids = {})
{
    const std::string ordinal =
        "general { db \"TV_ORD_ID\", tag id " + std::to_string(oid) + " }";
    std::string ids = ordinal;
    for (const std::string& id : line_ids) {
        ids += ", " + id;
    }
    CRef<CSeq_entry> entry = ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { " + ids + " }, descr { title \"" + lines.front().first + "\" }, inst { repr raw, mol aa, "
        "length " + std::to_string(letters.size()) + ", seq-data iupacaa \"" + letters +
        "\" } }");
    CTovin_def_line_set set;
    for (const auto& line : lines) {
        CRef<CTovin_def_line> dl(new CTovin_def_line);
        dl->SetTitle(line.first);
        const size_t index = set.Get().size();
        dl->SetSeqid().push_back(ReadAsn<CSeq_id>(
            "Seq-id ::= " + (index < line_ids.size() ? line_ids[index] : ordinal)));
        if (line.second) {
            dl->SetTaxid(line.second);
        }
        if ( !links.empty() ) {
            dl->SetLinks() = links;
        }
        set.Set().push_back(dl);
    }
    std::ostringstream ber;
    {
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnBinary, ber));
        os->Write(&set, set.GetThisTypeInfo());
    }
    const std::string bytes = ber.str();
    CRef<CSeqdesc> header(new CSeqdesc);
    header->SetUser().SetType().SetStr("ASN1_TovinDefLine");
    CRef<CUser_field> field(new CUser_field);
    field->SetData().SetOss().push_back(new std::vector<char>(bytes.begin(), bytes.end()));
    header->SetUser().SetData().push_back(field);
    entry->SetSeq().SetDescr().Set().push_back(header);
    return entry;
}

// A fresh directory as the working directory, the process-wide format
// configuration forgotten, FMTCFG and VORN unset; all restored afterwards.
class CLinkConfigDir
{
public:
    CLinkConfigDir(void)
    {
        char tmpl[] = "/tmp/link_config_XXXXXX";
        m_Dir = mkdtemp(tmpl);
        m_Back = getcwd(m_Buf, sizeof m_Buf);
        EXPECT_EQ(chdir(m_Dir.c_str()), 0);
        unsetenv("FMTCFG");
        unsetenv("VORN");
        Forget();
    }
    ~CLinkConfigDir(void)
    {
        Forget();
        unsetenv("FMTCFG");
        unsetenv("VORN");
        EXPECT_EQ(chdir(m_Back), 0);
        std::filesystem::remove_all(m_Dir);
    }
    static void Forget(void)
    {
        U::m_Reg.reset();
        U::m_Protocol.clear();
    }
    void Write(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(m_Dir + "/" + name)
                                                .parent_path());
        std::ofstream(m_Dir + "/" + name) << text;
    }
    std::string m_Dir;

private:
    char m_Buf[4096];
    const char* m_Back;
};


#endif
