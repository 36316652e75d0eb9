// Five-column feature tables of any bytes: the first byte picks the flags;
// every table of the input is read with an accepting listener (every call
// must make progress), then once more without one, then onto an entry of
// two Bioseqs, then by a reader object until the end of the input.
#include <objtools/readers/message_listener.hpp>
#include <objtools/readers/readfeat.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const CFeature_table_reader::TFlags flags = data[0] & 0x7F;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        CMemoryLineReader lines(text.data(), text.size());
        CMessageListenerLenient listener;
        while (!lines.AtEOF()) {
            const std::uint32_t before = lines.GetLineNumber();
            try {
                CFeature_table_reader::ReadPavletFeatureTable(lines, flags, &listener);
            } catch (const CException&) {
                // An id that does not parse: the header line is consumed.
            }
            if (!lines.AtEOF() && lines.GetLineNumber() == before) {
                std::abort();   // a table that reads nothing would repeat forever
            }
        }
    }
    {
        CMemoryLineReader lines(text.data(), text.size());
        try {
            CFeature_table_reader::ReadPavletFeatureTable(lines, "lcl|fuzz", "name", flags,
                                                          nullptr);
        } catch (const CException&) {
        }
    }
    {
        CRef<CSeq_entry> entry(new CSeq_entry);
        for (const char* id : {"lcl|a", "lcl|b"}) {
            CRef<CSeq_entry> seq(new CSeq_entry);
            seq->SetSeq().SetId().push_back(CRef<CSeq_id>(new CSeq_id(id)));
            entry->SetSet().SetSeq_set().push_back(seq);
        }
        CMemoryLineReader lines(text.data(), text.size());
        CMessageListenerLenient listener;
        try {
            CFeature_table_reader::ReadPavletFeatureTables(lines, *entry, flags, &listener);
        } catch (const CException&) {
        }
    }
    {
        CFeature_table_reader reader(flags);
        CMemoryLineReader lines(text.data(), text.size());
        CMessageListenerLenient listener;
        CReaderBase::TAnnots annots;
        try {
            reader.ReadSeqAnnots(annots, lines, &listener);
        } catch (const CException&) {
        }
    }
    return 0;
}
