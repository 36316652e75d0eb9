// Whole-file conveniences over the FASTA reader: one entry for a stream,
// a scan record by record, and an index of record offsets.

#include <objtools/readers/fasta.hpp>

#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Seq_entry.hpp>

namespace vorn {
namespace objects {

// The map is borrowed: it must not be null and has to outlive the mapper. Entries from an earlier
// use are dropped here.
CFastaMapper::CFastaMapper(ILineReader& reader, SFastaFileMap* fasta_map, TFlags flags)
    : CFastaReader(reader, flags), m_Map(fasta_map)
{
    m_Map->file_map.clear();
}

// Starts the entry of a record. ParseTitle adds the description later and AssembleSeq stores the
// result. The base call goes first because it puts the ids on the sequence.
void CFastaMapper::ParseDefLine(const CTempString& defline, ILineErrorListener* listener)
{
    CFastaReader::ParseDefLine(defline, listener);
    const CBioseq::TId& ids = SetCurrentSeq().GetId();
    // The first id, not the best-ranked one. For a line with a range it is the generated id.
    m_MapEntry.seq_id = ids.empty() ? std::string() : ids.front()->AsFastaString();
    m_MapEntry.all_seq_ids.clear();
    for (const auto& id : ids) {
        m_MapEntry.all_seq_ids.push_back(id->AsFastaString());
    }
    // The entry is reused from record to record, so a record without a title would otherwise keep
    // the description of the one before.
    m_MapEntry.description.clear();
    // The line is current; putting it back gives where it began, whatever
    // its end-of-line took.
    m_LineReader->UngetLine();
    m_MapEntry.stream_offset = std::streampos(std::streamoff(m_LineReader->GetPosition()));
    // Takes the returned line again, so the reader stands where the base class expects it.
    ++*m_LineReader;
}

void CFastaMapper::ParseTitle(const SLineTextAndLoc& title, ILineErrorListener* listener)
{
    CFastaReader::ParseTitle(title, listener);
    // Takes the title as it was read, with modifiers and outer spaces, not the edited descriptor.
    // A later title for the same record replaces it.
    m_MapEntry.description = title.m_Text;
}

void CFastaMapper::AssembleSeq(ILineErrorListener* listener)
{
    CFastaReader::AssembleSeq(listener);
    // Stores a copy once the base call has returned, so a record whose assembly throws does not
    // enter the map.
    m_Map->file_map.push_back(m_MapEntry);
}


CRef<CSeq_entry> ReadFasta(CVornIstream& in, CFastaReader::TFlags flags, int* counter,
                           CFastaReader::TMasks* lcv, ILineErrorListener* listener)
{
    CRef<ILineReader> lines(ILineReader::New(in, eNoOwnership));
    CFastaReader reader(*lines, flags);
    CRef<CSeqIdGenerator> generator;
    // The counter works both ways: numbering starts from its value, keeps the prefix and suffix of
    // the old generator, and the value reached is written back. Several calls sharing a counter
    // thus continue one numbering.
    if (counter) {
        const CSeqIdGenerator& old = reader.SetIDGenerator();
        generator.Reset(new CSeqIdGenerator(*counter, old.GetPrefix(), old.GetSuffix()));
        reader.SetIDGenerator(*generator);
    }
    if (lcv) {
        reader.SetMaskList(lcv);
    }
    CRef<CSeq_entry> entry = reader.ReadSet(0x7FFFFFFF, listener);
    // Passed over when reading throws, which leaves the caller's counter at its old value.
    if (counter) {
        *counter = int(reader.SetIDGenerator().GetCounter());
    }
    return entry;
}

void ReadFastaFileMap(SFastaFileMap* fasta_map, std::ifstream& input)
{
    // Returns before a mapper is made, so an unopened stream leaves the old contents of the map in
    // place.
    if (!input.is_open()) {
        return;
    }
    CRef<ILineReader> lines(ILineReader::New(input, eNoOwnership));
    CFastaMapper mapper(*lines, fasta_map,
                        CFastaReader::fNucleotideByDefault | CFastaReader::fReservedBit6
                        | CFastaReader::fDeflinesOnly);
    // The entry returned is not needed: the map is filled by the overridden methods during the
    // read.
    mapper.ReadSet();
}

void ScanFastaFile(IFastaEntryScan* scanner, std::ifstream& input,
                   CFastaReader::TFlags fread_flags)
{
    if (!input.is_open()) {
        return;
    }
    CRef<ILineReader> lines(ILineReader::New(input, eNoOwnership));
    CFastaReader reader(*lines, fread_flags);
    while (!lines->AtEOF()) {
        try {
            // Must be taken before the read, which moves the position past the record.
            const std::streampos pos = lines->GetPosition();
            CRef<CSeq_entry> entry = reader.ReadOneSeq();
            // Anything other than a single sequence, such as a segmented set, is passed over
            // without a report.
            if (entry && entry->IsSeq()) {
                scanner->ReportEntry(*entry, pos);
            }
        } catch (const CObjReaderParseException&) {
            // A parse error raised once the input is used up ends the scan quietly. With input
            // left it goes on to the caller.
            if (lines->AtEOF()) {
                break;
            }
            throw;
        }
    }
}

} // namespace objects
} // namespace vorn
