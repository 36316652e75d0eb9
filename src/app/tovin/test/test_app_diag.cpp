// The program's diagnostic handler: forwarding, kept messages as the
// archive stores them, and the error archive written for -outfmt 11.
#include <app/tovin/tovin_app_diag.hpp>

#include <corelib/vornargs.hpp>
#include <corelib/vornenv.hpp>
#include <objects/tovin/Tovin4_archive.hpp>
#include <objects/tovin/Tovin4_get_request_info_request.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <serial/objistr.hpp>

#include "diag_test_util.hpp"
#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

std::string s_Slurp(const std::string& path)
{
    return vorn_test::ReadFile(path);
}

// Parses `text` as ASN.1 text into `archive`. The type info comes from the object itself, so the
// reader expects a whole archive with its type header. Malformed text throws and fails the calling
// test.
void s_ReadArchive(const std::string& text, CTovin4_archive& archive)
{
    std::unique_ptr<CObjectIStream> is(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    is->Read(&archive, archive.GetThisTypeInfo());
}

// Scratch directory that lasts as long as the object. The process id keeps parallel test processes
// apart, but two live instances in one process would share the path, and the first one destroyed
// would delete the other's files.
struct STempDir {
    std::string path = (std::filesystem::temp_directory_path()
                        / ("tovin_app_diag_" + std::to_string(getpid())))
                           .string();
    STempDir() { std::filesystem::create_directories(path); }
    ~STempDir() { std::filesystem::remove_all(path); }
};

// Goes through the real argument parser, so PrintErrorArchive gets the kind of CArgs a command
// line yields. `argv` borrows the characters of both strings, which must stay alive during the
// parse.
std::unique_ptr<CArgs> s_Args(const std::string& outfmt, const std::string& out)
{
    CArgDescriptions desc;
    desc.AddDefaultKey("outfmt", "format", "Report format", CArgDescriptions::eString, "0");
    desc.AddDefaultKey("out", "file", "Output", CArgDescriptions::eOutputFile, "-");
    std::vector<const char*> argv{"prog", "-outfmt", outfmt.c_str(), "-out", out.c_str()};
    return std::unique_ptr<CArgs>(
        desc.CreateArgs(CVornArguments(static_cast<int>(argv.size()), argv.data())));
}

}  // namespace

// The capture is installed before the handler under test, so it becomes the handler that posts are
// forwarded to and the one expected back afterwards.
TEST(AppDiagHandler, KeepsSanitizedCopiesAndForwardsEveryPost)
{
    vorn_test::CDiagCapture capture(eDiag_Warning);
    CDiagHandler* previous = GetDiagHandler();
    {
        CTovinAppDiagHandler handler;
        // `false` keeps ownership here: the handler lives on the stack and must not be deleted by
        // the diagnostics.
        SetDiagHandler(&handler, false);
        ERR_POST(Warning << "two\nlines\t  here ");
        ERR_POST(Error << "bad");
        // Fatal on a mismatch, since front() and back() below need a non-empty list.
        ASSERT_EQ(handler.GetMessages().size(), 2u);
        const CTovin4_error& first = *handler.GetMessages().front();
        EXPECT_EQ(first.GetCode(), 1);
        EXPECT_EQ(handler.GetMessages().back()->GetCode(), 2);
        // The text as the diagnostics write it, on one line.
        EXPECT_NE(first.GetMessage().find("two lines here"), std::string::npos)
            << first.GetMessage();
        EXPECT_EQ(first.GetMessage().find('\n'), std::string::npos);
        EXPECT_NE(first.GetMessage().back(), ' ');

        // Drops what was kept and stops keeping more, while forwarding goes on: two posts before
        // this call and one after it give the capture three, with "after" at index 2.
        handler.DoNotSaveMessages();
        EXPECT_TRUE(handler.GetMessages().empty());
        ERR_POST(Warning << "after");
        EXPECT_TRUE(handler.GetMessages().empty());
        ASSERT_EQ(capture.Posted().size(), 3u);
        EXPECT_EQ(capture.Posted()[2].text, "after");
    }
    // The handler it took over is current again.
    EXPECT_EQ(GetDiagHandler(), previous);
    // The handler is gone by now, so this post reaches the capture only if the destructor put the
    // previous handler back.
    ERR_POST(Warning << "later");
    EXPECT_EQ(capture.Posted().back().text, "later");
}

// Four threads with 50 posts each must leave exactly 200 messages; a lost update in the shared
// list would show as a smaller count.
TEST(AppDiagHandler, PostsFromSeveralThreadsAreAllKept)
{
    vorn_test::CDiagCapture capture(eDiag_Warning);
    CTovinAppDiagHandler handler;
    SetDiagHandler(&handler, false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                ERR_POST(Warning << "thread " << t << " post " << i);
        });
    // Joining first ensures that no thread is still posting while the list is counted and reset.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(handler.GetMessages().size(), 200u);
    handler.ResetMessages();
    EXPECT_TRUE(handler.GetMessages().empty());
}

TEST(AppDiagHandler, ErrorArchiveOnlyForFormatEleven)
{
    STempDir dir;
    CTovinAppDiagHandler::TMessages messages;
    CRef<CTovin4_error> kept(new CTovin4_error);
    kept->SetCode(2);
    kept->SetMessage("Error: TOVIN Database error: no such database");
    messages.push_back(kept);

    // Blanks around the number are accepted, but a format followed by column names is not, and a
    // non-numeric value must simply produce no archive.
    struct {
        const char* outfmt;
        bool written;
    } cases[] = {{"11", true}, {"  11 ", true}, {"6", false}, {"11 qseqid", false}, {"x", false}};
    int n = 0;
    for (const auto& c : cases) {
        // A fresh file name per case keeps one case's archive from being read as another's.
        const std::string out = dir.path + "/out" + std::to_string(n++);
        // The temporary CArgs is destroyed at the end of this statement, before the output is read
        // back.
        PrintErrorArchive(*s_Args(c.outfmt, out), messages);
        const std::string text = s_Slurp(out);
        EXPECT_EQ(!text.empty(), c.written) << c.outfmt;
        if (text.empty())
            continue;
        CTovin4_archive archive;
        s_ReadArchive(text, archive);
        EXPECT_EQ(archive.GetRequest().GetBody().GetGet_request_info().GetRequest_id(), "Error");
        // The kept messages go where the archive schema keeps them.
        ASSERT_TRUE(archive.IsSetMessages());
        ASSERT_EQ(archive.GetMessages().size(), 1u);
        EXPECT_EQ(archive.GetMessages().front()->GetMessage(), kept->GetMessage());
        EXPECT_FALSE(archive.GetResults().IsSetAlignments());
    }

    // An empty list is still written; an output that cannot be opened is not.
    const std::string empty_out = dir.path + "/empty";
    PrintErrorArchive(*s_Args("11", empty_out), CTovinAppDiagHandler::TMessages());
    CTovin4_archive archive;
    s_ReadArchive(s_Slurp(empty_out), archive);
    EXPECT_TRUE(archive.IsSetMessages());
    EXPECT_TRUE(archive.GetMessages().empty());
    // The parent directories are never created, so opening the output fails; that must not escape
    // as an exception, even with messages to write.
    EXPECT_NO_THROW(PrintErrorArchive(*s_Args("11", dir.path + "/no/such/dir/out"), messages));
}
