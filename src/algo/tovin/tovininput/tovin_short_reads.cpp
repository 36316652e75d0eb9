// Sequencing reads straight from their lines, without the general FASTA
// reader: FASTA, FASTQ and FASTC text, single or paired.

#include <algo/tovin/tovininput/tovin_input.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_id.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// Marked noreturn so that callers can treat the code after a failed check as unreachable without
// returning a dummy value.
[[noreturn]] void s_Fail(const std::string& message)
{
    VORN_THROW(CInputException, eInvalidInput, message);
}

// The token after the line's first character, up to the first space.
CTempString s_ReadName(const CTempString& line)
{
    // A bare ">" or a space right after it means an unnamed read, reported as an empty name rather
    // than an error.
    if (line.size() < 2 || line[1] == ' ') {
        return CTempString();
    }
    // For ">read7 len=50" the space is at 6, so 5 characters from position 1 give "read7". The
    // result points into the line, so callers copy it to a std::string before moving the reader.
    const size_t stop = line.find(' ', 1);
    return line.substr(1, (stop == CTempString::npos ? line.size() : stop) - 1);
}

// Advances past empty lines; false when the input ends on one.
bool s_NextNonEmpty(ILineReader& reader)
{
    // Always leaves the current line first, so the caller must be done with it and with any
    // CTempString into it.
    ++reader;
    while ((*reader).empty()) {
        if (reader.AtEOF()) {
            return false;
        }
        ++reader;
    }
    return true;
}

// Records which mate of a pair a read is, 1 or 2, as a "has_pair" field in a user object added to
// its descriptors.
void s_MarkMate(CSeq_entry& entry, int mate)
{
    CRef<CSeqdesc> desc(new CSeqdesc);
    CUser_object& user = desc->SetUser();
    user.SetType().SetStr("Mapping");
    user.AddField("has_pair", mate);
    entry.SetSeq().SetDescr().Set().push_back(desc);
}

} // namespace


CShortReadFastaInputSource::CShortReadFastaInputSource(CVornIstream& infile,
                                                       EInputFormat format, bool paired)
    : m_BasesAdded(0), m_SeqBuffLen(550),
      m_LineReader(new CStreamLineReader(infile)),
      m_IsPaired(paired), m_Format(format), m_Id(1)
{
    m_SeqBuffer.reserve(m_SeqBuffLen + 1);
    // x_ReadFastaOneSeq expects to start on a definition line, so FASTA input is moved to its
    // first one here. The FASTQ and FASTC readers advance by themselves before looking at a line.
    if (m_Format == eFasta) {
        x_PositionOnDefline(*m_LineReader);
    }
}

CShortReadFastaInputSource::CShortReadFastaInputSource(CVornIstream& infile1,
                                                       CVornIstream& infile2,
                                                       EInputFormat format)
    : m_BasesAdded(0), m_SeqBuffLen(550),
      m_LineReader(new CStreamLineReader(infile1)),
      m_SecondLineReader(new CStreamLineReader(infile2)),
      m_IsPaired(true), m_Format(format), m_Id(1)
{
    // A FASTC line already holds both mates, and x_ReadFastc reads from m_LineReader only.
    if (m_Format == eFastc) {
        s_Fail("FASTC format cannot be used with two input files");
    }
    m_SeqBuffer.reserve(m_SeqBuffLen + 1);
    if (m_Format == eFasta) {
        x_PositionOnDefline(*m_LineReader);
        x_PositionOnDefline(*m_SecondLineReader);
    }
}

CShortReadFastaInputSource::~CShortReadFastaInputSource(void)
{
}

// Skips leading empty lines. Input that is empty or starts with anything but '>' throws, and since
// the constructors call this, it does so before any read is requested.
void CShortReadFastaInputSource::x_PositionOnDefline(ILineReader& line_reader)
{
    for (;;) {
        ++line_reader;
        const CTempString line = *line_reader;
        if (!line.empty()) {
            if (line[0] != '>') {
                s_Fail("FASTA parse error: defline expected");
            }
            return;
        }
        if (line_reader.AtEOF()) {
            s_Fail("FASTA parse error: defline expected");
        }
    }
}

// The first reader alone decides, also with two files. False does not promise another read: if
// only empty lines remain in FASTQ or FASTC, the next call adds nothing from that reader.
bool CShortReadFastaInputSource::End(void)
{
    return m_LineReader->AtEOF();
}

// Returns the bases added by this call, both mates together, not a running total. Zero is possible
// when a record has no sequence.
int CShortReadFastaInputSource::GetNextSequence(CBioseq_set& bioseq_set)
{
    m_BasesAdded = 0;
    switch (m_Format) {
    case eFastc:
        x_ReadFastc(bioseq_set);
        break;
    case eFasta:
    case eFastq:
        x_ReadFastaOrFastq(bioseq_set);
        break;
    default:
        s_Fail("Unexpected input format");
    }
    return m_BasesAdded;
}

void CShortReadFastaInputSource::x_ReadFastaOrFastq(CBioseq_set& bioseq_set)
{
    auto read_one = [this](CRef<ILineReader> reader) {
        return m_Format == eFastq ? x_ReadFastqOneSeq(reader) : x_ReadFastaOneSeq(reader);
    };
    // Order matters when both mates share one file: the first call must consume its record before
    // the second starts. With two files, each call takes one record from each, so mates are
    // matched purely by position.
    CRef<CSeq_entry> first = read_one(m_LineReader);
    CRef<CSeq_entry> second;
    if (m_SecondLineReader) {
        second = read_one(m_SecondLineReader);
    } else if (m_IsPaired) {
        second = read_one(m_LineReader);
    }
    x_AddPair(bioseq_set, first, second);
}

void CShortReadFastaInputSource::x_AddPair(CBioseq_set& bioseq_set, CRef<CSeq_entry> first,
                                           CRef<CSeq_entry> second)
{
    // Mates are marked only when both exist; if one is missing, the other is added as an ordinary
    // unpaired read.
    if (first && second) {
        s_MarkMate(*first, 1);
        s_MarkMate(*second, 2);
    }
    if (first) {
        bioseq_set.SetSeq_set().push_back(first);
    }
    if (second) {
        bioseq_set.SetSeq_set().push_back(second);
    }
}

CRef<CSeq_entry> CShortReadFastaInputSource::x_MakeEntry(const CTempString& name,
                                                         const CTempString& residues)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    CBioseq& seq = entry->SetSeq();
    CRef<CSeq_id> id(new CSeq_id);
    // Ids come from one counter across both files, so the mates of the first pair get 1 and 2. The
    // name from the input is kept only as the title, which means duplicate or empty names do not
    // clash.
    id->SetLocal().SetId(m_Id++);
    seq.SetId().push_back(id);
    CRef<CSeqdesc> title(new CSeqdesc);
    title->SetTitle(std::string(name));
    seq.SetDescr().Set().push_back(title);
    CSeq_inst& inst = seq.SetInst();
    inst.SetRepr(CSeq_inst::eRepr_raw);
    inst.SetMol(CSeq_inst::eMol_na);
    inst.SetLength(TSeqPos(residues.size()));
    // The residues are copied, as callers pass text from m_SeqBuffer or the reader's current line,
    // both of which are overwritten later. They are stored as given, without a check of the
    // letters.
    inst.SetSeq_data().SetIupacna(CIUPACna(std::string(residues)));
    return entry;
}

// Joins the lines up to the next definition line or the end of input. The reader must be on the
// record's own definition line on entry and is left on the next one, ready for the following call.
CRef<CSeq_entry> CShortReadFastaInputSource::x_ReadFastaOneSeq(CRef<ILineReader> line_reader)
{
    ILineReader& reader = *line_reader;
    const std::string name(s_ReadName(*reader));
    m_SeqBuffer.clear();
    ++reader;
    for (;;) {
        const CTempString line = *reader;
        if (!line.empty() && line[0] == '>') {
            break;   // the next record's definition line stays current
        }
        // Growth doubles what is needed: 500 bases held plus a line of 80 need 581, over the
        // initial 550, so 1162 are reserved. The larger size is kept for later reads.
        const size_t need = m_SeqBuffer.size() + line.size() + 1;
        if (need > m_SeqBuffLen) {
            m_SeqBuffLen = TSeqPos(2 * need);
            m_SeqBuffer.reserve(m_SeqBuffLen);
        }
        m_SeqBuffer.append(line.data(), line.size());
        // Tested after the append, so that the last line of the input is not lost.
        if (reader.AtEOF()) {
            break;
        }
        ++reader;
    }
    // Two definition lines in a row give an empty record, which returns null and uses up no id.
    if (m_SeqBuffer.empty()) {
        return CRef<CSeq_entry>();
    }
    m_BasesAdded += int(m_SeqBuffer.size());
    return x_MakeEntry(name, m_SeqBuffer);
}

// Takes a record by position: name, residues, '+' line and quality, with empty lines between them
// skipped. The residues must fit on one line, since the next non-empty line has to start with '+'.
CRef<CSeq_entry> CShortReadFastaInputSource::x_ReadFastqOneSeq(CRef<ILineReader> line_reader)
{
    ILineReader& reader = *line_reader;
    // Empty lines after the last record end the input, not a record.
    if (!s_NextNonEmpty(reader)) {
        return CRef<CSeq_entry>();
    }
    if ((*reader)[0] != '@') {
        s_Fail("FASTQ parse error: defline expected at line: "
               + std::to_string(reader.GetLineNumber()));
    }
    const std::string name(s_ReadName(*reader));
    CRef<CSeq_entry> entry;
    // If the input ends after the name, entry stays null here and the '+' check below then throws.
    if (s_NextNonEmpty(reader)) {
        const CTempString residues = *reader;
        entry = x_MakeEntry(name, residues);
        m_BasesAdded += int(residues.size());
    }
    if (!s_NextNonEmpty(reader) || (*reader)[0] != '+') {
        s_Fail("FASTQ parse error: defline expected at line: "
               + std::to_string(reader.GetLineNumber()));
    }
    // Has to be consumed here: a quality string may itself begin with '@' and would otherwise pass
    // for the next record's name.
    s_NextNonEmpty(reader);   // the quality line, not read
    return entry;
}

void CShortReadFastaInputSource::x_ReadFastc(CBioseq_set& bioseq_set)
{
    ILineReader& reader = *m_LineReader;
    if (reader.AtEOF()) {
        return;
    }
    s_NextNonEmpty(reader);
    // Covers trailing empty lines, and also a last line with nothing after it, which is dropped
    // without an error.
    if (reader.AtEOF()) {
        return;
    }
    const CTempString defline = *reader;
    if (defline.empty() || defline[0] != '>') {
        s_Fail("Missing defline before line: " + std::to_string(reader.GetLineNumber()));
    }
    const std::string name(s_ReadName(defline));
    if (!s_NextNonEmpty(reader) || (*reader)[0] == '>') {
        s_Fail("No sequence data for defline: " + std::string(*reader));
    }
    const CTempString line = *reader;
    // For "ACGT><TTGA" sep is 4: the first mate is characters 0 to 3, the second starts at 6, and
    // 10 - 2 = 8 bases are counted. Only the first '>' is examined, and '<' must follow it
    // directly.
    const size_t sep = line.find('>', 1);
    if (sep == CTempString::npos || sep + 1 >= line.size() || line[sep + 1] != '<') {
        s_Fail("FASTC parse error: Sequence separator '><' was not found in line: "
               + std::to_string(reader.GetLineNumber()));
    }
    CRef<CSeq_entry> first = x_MakeEntry(name + ".1", line.substr(0, sep));
    CRef<CSeq_entry> second = x_MakeEntry(name + ".2", line.substr(sep + 2));
    m_BasesAdded += int(line.size() - 2);
    x_AddPair(bioseq_set, first, second);
}

} // namespace tovin
} // namespace vorn
