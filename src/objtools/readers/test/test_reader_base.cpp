// The reader base: lines, track and browser data, error policy; and the
// reading utilities beneath it.

#include <objtools/readers/bed_reader.hpp>
#include <objtools/readers/fasta.hpp>
#include <objtools/readers/gff3_reader.hpp>
#include <objtools/readers/gvf_reader.hpp>
#include <objtools/readers/vcf_reader.hpp>
#include <objtools/readers/microarray_reader.hpp>
#include <objtools/readers/readfeat.hpp>
#include <objtools/readers/rm_reader.hpp>
#include <objtools/readers/ucsc_region_reader.hpp>
#include <objtools/readers/wiggle_reader.hpp>
#include <objtools/readers/read_util.hpp>
#include <objtools/readers/reader_base.hpp>
#include <objtools/readers/track_data.hpp>

#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <typeinfo>

#include <memory>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Exercises the base class of the readers directly, through a thin subclass that makes its
// protected helpers public. The tests pass single lines to the helpers instead of reading whole
// files, so the state that normally builds up during a read, namely the line number and the track
// data, is set or inspected by hand. Errors go to a storing listener, a refusing one or none, and
// each choice leads to a different outcome. The remaining tests cover the factory that picks a
// reader for a format and the utilities for track values, tokens and sequence ids.
class CTestReader : public CReaderBase
{
public:
    // Returns a null reference, since the tests call the helpers and need no object. Declaring
    // this overload hides the ones inherited under the same name, and the using line for
    // ReadObject brings them back.
    CRef<CSerialObject> ReadObject(ILineReader&, ILineErrorListener*) override
    {
        return CRef<CSerialObject>();
    }
    using CReaderBase::ReadObject;
    using CReaderBase::m_uLineNumber;
    using CReaderBase::xAddConversionInfo;
    using CReaderBase::xAssignTrackData;
    using CReaderBase::xGetLine;
    using CReaderBase::xIsBrowserLine;
    using CReaderBase::xIsCommentLine;
    using CReaderBase::xIsTrackLine;
    using CReaderBase::xIsTrackTerminator;
    using CReaderBase::xParseBrowserLine;
    using CReaderBase::xParseTrackLine;
};

// Turns down every problem it is offered; the false result is what makes ProcessError give up in
// the ErrorPolicy test.
class CRefusing : public CMessageListenerBase
{
public:
    bool PutError(const ILineError&) override { return false; }
};

TEST(ReaderBase, LineTests)
{
    CTestReader r;
    // At most one column is true in a row. A single '#' or an empty line is a comment, but "##" is
    // not. The word "track" may stand alone, while "browser" needs something after it. "###" ends
    // a track even with spaces around it, "####" does not, and a sequence-region line does.
    const struct { const char* line; bool comment, track, browser, terminator; } cases[] = {
        {"", true, false, false, false},
        {"#", true, false, false, false},
        {"# note", true, false, false, false},
        {"##gff-version 3", false, false, false, false},
        {"track", false, true, false, false},
        {"track\tname=x", false, true, false, false},
        {"tracks", false, false, false, false},
        {"browser", false, false, false, false},
        {"browser position chr1:1-2", false, false, true, false},
        {"  ###  ", false, false, false, true},
        {"####", false, false, false, false},
        {"##sequence-region chr1 1 100", false, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.comment, r.xIsCommentLine(c.line)) << c.line;
        EXPECT_EQ(c.track, r.xIsTrackLine(c.line)) << c.line;
        EXPECT_EQ(c.browser, r.xIsBrowserLine(c.line)) << c.line;
        EXPECT_EQ(c.terminator, r.xIsTrackTerminator(c.line)) << c.line;
    }
}

TEST(ReaderBase, GetLineSkipsAndCounts)
{
    const std::string text = "\n# one\n   \n  data line  \n#\n";
    CMemoryLineReader lines(text.data(), text.size());
    CTestReader r;
    std::string line;
    ASSERT_TRUE(r.xGetLine(lines, line));
    EXPECT_EQ("data line", line);
    EXPECT_EQ(4u, r.m_uLineNumber);
    EXPECT_FALSE(r.xGetLine(lines, line));
    EXPECT_EQ(5u, r.m_uLineNumber);
}

TEST(ReaderBase, BrowserRegion)
{
    // Positions go from 1-based to 0-based with both ends included, so 1,001-2,000 becomes
    // 1000-1999. A range that is not numeric stands for the whole sequence without an error. The
    // last two rows log problems and leave no region, yet the parse call still returns true
    // because the line was a browser line.
    const struct { const char* line; const char* region; size_t errors; } cases[] = {
        {"browser position chr1:1,001-2,000", "chr1:1000-1999", 0},
        {"browser position chr1:start-stop", "chr1:whole", 0},
        {"browser position chr1", "", 3},
        {"browser position", "", 1},
    };
    for (const auto& c : cases) {
        CTestReader r;
        CMessageListenerLenient listener;
        CRef<CSeq_annot> annot(new CSeq_annot);
        EXPECT_TRUE(r.xParseBrowserLine(c.line, annot, &listener));
        EXPECT_EQ(c.errors, listener.Count()) << c.line;
        // Stays empty when the annotation has no region descriptor, which is what the rows with
        // errors expect.
        std::string region;
        for (const auto& desc : annot->GetDesc().Get()) {
            if (!desc->IsRegion()) {
                continue;
            }
            const CSeq_loc& loc = desc->GetRegion();
            region = loc.IsWhole() ? loc.GetWhole().GetLocal().GetStr() + ":whole"
                : loc.GetInt().GetId().GetLocal().GetStr() + ":"
                  + std::to_string(loc.GetInt().GetFrom()) + "-"
                  + std::to_string(loc.GetInt().GetTo());
        }
        EXPECT_EQ(c.region, region) << c.line;
    }
    CTestReader r;
    CRef<CSeq_annot> annot(new CSeq_annot);
    CMessageListenerLenient listener;
    r.xParseBrowserLine("browser position", annot, &listener);
    EXPECT_EQ("Bad browser line: incomplete position directive",
              listener.GetError(0).ErrorMessage());
}

TEST(ReaderBase, ErrorPolicy)
{
    CTestReader r;
    r.m_uLineNumber = 12;
    CObjReaderLineException err(eDiag_Error, 0, "broken");
    try {
        r.ProcessError(err, nullptr);
        FAIL() << "not thrown";
    } catch (const CObjReaderLineException& e) {
        EXPECT_EQ(12u, e.Line());
    }
    CRefusing refusing;
    try {
        // A listener that returns false causes a new critical exception, not a rethrow of the
        // original "broken" error.
        r.ProcessError(err, &refusing);
        FAIL() << "not thrown";
    } catch (const CObjReaderLineException& e) {
        EXPECT_EQ("Error allowance exceeded", e.GetMsg());
        EXPECT_EQ(eDiag_Critical, e.Severity());
    }
    // A warning without a listener is written to cerr and does not throw, unlike the error above;
    // the capture has to be in place before the call.
    vorn_test::CCerrCapture cerr;
    CObjReaderLineException warning(eDiag_Warning, 0, "odd");
    r.ProcessWarning(warning, nullptr);
    EXPECT_EQ("12: Warningodd\n", cerr.Str());
}

TEST(ReaderBase, ConversionInfo)
{
    CTestReader r;
    CMessageListenerLenient listener;
    CRef<CSeq_annot> annot(new CSeq_annot);
    // A Seq-annot gets no conversion info at all, so the call must leave its descriptors unset.
    // The entry further down does get it, once SetSeq has made it a Bioseq that can hold a
    // description.
    r.xAddConversionInfo(annot, &listener);
    EXPECT_FALSE(annot->IsSetDesc());
    CRef<CSeq_entry> entry(new CSeq_entry);
    entry->SetSeq();
    r.xAddConversionInfo(entry, &listener);
    const CUser_object& info = entry->GetDescr().Get().front()->GetUser();
    EXPECT_EQ("Conversion Info", info.GetType().GetStr());
    ASSERT_EQ(4u, info.GetData().size());
    EXPECT_EQ("critical errors", info.GetData().front()->GetLabel().GetStr());
    // The count is 0 because nothing was put into the listener.
    EXPECT_EQ(0, info.GetData().front()->GetData().GetInt());
}

TEST(ReaderBase, FactoryBuildsEachFormatsReader)
{
    std::unique_ptr<CReaderBase> fasta(CReaderBase::GetReader(CFormatGuess::eFasta));
    EXPECT_NE(nullptr, dynamic_cast<CFastaReader*>(fasta.get()));
    // Pairs a format with a check on the type of reader it yields. The lambdas capture nothing, so
    // they convert to plain function pointers. Three formats share CGff3Reader, and dynamic_cast
    // would accept a CGvfReader for them as well. The null test in the typeid row matters because
    // typeid on a dereferenced null pointer throws, while dynamic_cast just gives null.
    struct {
        CFormatGuess::EFormat format;
        bool (*is_right)(CReaderBase*);
    } cases[] = {
        {CFormatGuess::eFiveColFeatureTable,
         [](CReaderBase* r) { return dynamic_cast<CFeature_table_reader*>(r) != nullptr; }},
        {CFormatGuess::eRepeatMasker,
         [](CReaderBase* r) { return dynamic_cast<CRepeatMaskerReader*>(r) != nullptr; }},
        {CFormatGuess::eBed,
         [](CReaderBase* r) { return dynamic_cast<CBedReader*>(r) != nullptr; }},
        {CFormatGuess::eBed15,
         [](CReaderBase* r) { return dynamic_cast<CMicroArrayReader*>(r) != nullptr; }},
        {CFormatGuess::eWiggle,
         [](CReaderBase* r) { return dynamic_cast<CWiggleReader*>(r) != nullptr; }},
        {CFormatGuess::eUcscRegion,
         [](CReaderBase* r) { return dynamic_cast<CUCSCRegionReader*>(r) != nullptr; }},
        {CFormatGuess::eGtf,
         [](CReaderBase* r) { return dynamic_cast<CGff3Reader*>(r) != nullptr; }},
        {CFormatGuess::eGff3,
         [](CReaderBase* r) { return dynamic_cast<CGff3Reader*>(r) != nullptr; }},
        {CFormatGuess::eGffGtfPoisoned,
         [](CReaderBase* r) { return dynamic_cast<CGff3Reader*>(r) != nullptr; }},
        // the variation reader derives from the GFF3 one: ask for it exactly
        {CFormatGuess::eGvf,
         [](CReaderBase* r) { return r && typeid(*r) == typeid(CGvfReader); }},
        {CFormatGuess::eVcf,
         [](CReaderBase* r) { return dynamic_cast<CVcfReader*>(r) != nullptr; }},
    };
    for (const auto& c : cases) {
        // GetReader returns a raw pointer that the caller must free.
        std::unique_ptr<CReaderBase> reader(CReaderBase::GetReader(c.format));
        EXPECT_TRUE(c.is_right(reader.get())) << c.format;
    }
    // Formats without a reader give null, so callers have to test the result before using it.
    EXPECT_EQ(nullptr, CReaderBase::GetReader(CFormatGuess::eJson));
    EXPECT_EQ(nullptr, CReaderBase::GetReader(CFormatGuess::eAlignment));
    EXPECT_EQ(nullptr, CReaderBase::GetReader(CFormatGuess::eXml));
    EXPECT_EQ(nullptr, CReaderBase::GetReader(CFormatGuess::eUnknown));
}

TEST(TrackData, ParseAndWrite)
{
    CTestReader r;
    CRef<CSeq_annot> annot(new CSeq_annot);
    EXPECT_TRUE(r.xParseTrackLine("track name=first db=hg19", nullptr));
    EXPECT_TRUE(r.xParseTrackLine("track name=\"two words\" description=\"\" offset=5", nullptr));
    // A line that is not a track line is refused and leaves the stored track data alone, as the
    // name read back below confirms.
    EXPECT_FALSE(r.xParseTrackLine("browser hide all", nullptr));
    // Until this call the values live only in the reader; the getters below look at the
    // annotation.
    r.xAssignTrackData(annot);
    std::string value;
    EXPECT_TRUE(CReadUtil::GetTrackName(*annot, value));
    EXPECT_EQ("two words", value);
    EXPECT_FALSE(CReadUtil::GetTrackAssembly(*annot, value));   // replaced by the second line
    int offset = 0;
    EXPECT_TRUE(CReadUtil::GetTrackOffset(*annot, offset));
    EXPECT_EQ(5, offset);
    EXPECT_TRUE(CReadUtil::GetTrackValue(*annot, "description", value));
    EXPECT_EQ("", value);
    // The empty description writes no title descriptor.
    for (const auto& desc : annot->GetDesc().Get()) {
        EXPECT_FALSE(desc->IsTitle());
    }
}

TEST(ReadUtil, Tokenize)
{
    std::vector<std::string> tokens;
    // Delimiters inside quotes do not split, and the quote marks stay in the token. Runs of
    // delimiters and those at either end produce no empty tokens.
    CReadUtil::Tokenize("  track name=\"a b\"\tvisibility=2  ", " \t", tokens);
    EXPECT_EQ((std::vector<std::string>{"track", "name=\"a b\"", "visibility=2"}), tokens);
}

TEST(ReadUtil, AsSeqId)
{
    // A plain number may become a gi: 12345 does, while 42 stays local. Flag 1 keeps 12345 local
    // too. A leading zero also keeps the text local with its zeros intact, "%7C" is decoded to '|'
    // before the id is parsed, and flag 2 takes the whole text as a local id, bar included.
    const struct { const char* text; unsigned flags; bool ints; const char* fasta; } cases[] = {
        {"42", 0, true, "lcl|42"},
        {"12345", 0, true, "gi|12345"},
        {"12345", 1, true, "lcl|12345"},
        {"0042", 0, true, "lcl|0042"},
        {"lcl%7Cabc", 0, true, "lcl|abc"},
        {"any|text", 2, true, "lcl|any|text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fasta, CReadUtil::AsSeqId(c.text, c.flags, c.ints)->AsFastaString()) << c.text;
    }
    // The FASTA form does not tell a numeric local id from a textual one, so the kind is checked
    // here; the last argument decides it.
    EXPECT_TRUE(CReadUtil::AsSeqId("12345", 1, true)->GetLocal().IsId());
    EXPECT_TRUE(CReadUtil::AsSeqId("12345", 1, false)->GetLocal().IsStr());
}

} // namespace
