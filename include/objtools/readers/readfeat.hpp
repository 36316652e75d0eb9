/*
 * Reads feature tables into annotations, or straight onto the sequences of an existing entry, with
 * an optional filter that accepts, warns about or rejects features by key. The work is offered as
 * static functions taking flags, listener and filter on each call, so they use no reader object;
 * the CReaderBase overrides make the same format available through the common interface. Helpers
 * for header lines, single features and single qualifiers are public and can be used alone.
 */
#ifndef OBJTOOLS_READERS___READFEAT__HPP
#define OBJTOOLS_READERS___READFEAT__HPP

/// @file readfeat.hpp
/// Five-column feature tables.

#include <objtools/readers/reader_base.hpp>

#include <corelib/vornobj.hpp>

#include <istream>
#include <map>
#include <string>

namespace vorn {
namespace objects {

/// Decides, by feature key, whether a table's feature is taken.
class ITableFilter
{
public:
    // Starts at 1, so a zero-initialised value is not an action.
    enum EAction {
        eAction_Accept = 1,
        eAction_Warn,
        eAction_Reject
    };
    virtual ~ITableFilter(void) {}
    virtual EAction GetFeatAction(const std::string& key) const = 0;
};


/// A default action and actions by feature key.
class CSimpleTableFilter : public ITableFilter
{
public:
    // Case sensitivity is fixed at construction because the map is ordered by it; switching later
    // would leave existing keys in the wrong order.
    explicit CSimpleTableFilter(EAction default_action, bool case_sensitive = true);
    void SetAction(const std::string& key, EAction action);
    EAction GetFeatAction(const std::string& key) const override;

private:
    // A comparator with state: the flag travels inside the map's comparison object, so it must be
    // set when the map is built. Both modes have to give a strict ordering. Without case
    // sensitivity "Gene" and "gene" are one key, and setting an action for the second affects the
    // first.
    struct SKeyLess {
        bool case_sensitive;
        bool operator()(const std::string& a, const std::string& b) const;
    };
    EAction                             m_DefaultAction;
    std::map<std::string, EAction, SKeyLess> m_Actions;
};


class CSeq_feat;
class CSeq_loc;

/// Reads five-column feature tables, one annotation per table.
class CFeature_table_reader : public CReaderBase
{
public:
    // Single bits to combine with |, for example fReportUnrecognized | fSkipWebComments is 0x09.
    // The values 0x01 and 0x02 coincide with the base reader's local-id flags, so do not mix the
    // two sets.
    enum EFlags {
        fReportUnrecognized        = 0x01,
        fKeepUnrecognized          = 0x02,
        fUnrecognizedToMiscFeature = 0x04,
        fSkipWebComments           = 0x08,
        fGenesFromCDSs             = 0x10,
        fCheckCDSsInGenes          = 0x20,
        fReportDiscouraged         = 0x40
    };
    // Signed, unlike the unsigned TReaderFlags of the base, so passing flags between the two
    // involves a conversion.
    typedef int TFlags;

    // Flags given here belong to the object. The static functions below cannot see them and use
    // only their own flags argument.
    explicit CFeature_table_reader(TFlags flags = 0);
    ~CFeature_table_reader(void) override;

    using CReaderBase::ReadObject;
    using CReaderBase::ReadSeqAnnot;
    // This override and the next would hide the stream overloads of the base; the using
    // declarations above keep calls with a std::istream compiling.
    CRef<CSerialObject> ReadObject(ILineReader& reader,
                                   ILineErrorListener* listener = nullptr) override;
    /// The next table, read with flags 0 whatever the reader was built with;
    /// null once the input is at its end.
    CRef<CSeq_annot> ReadSeqAnnot(ILineReader& reader,
                                  ILineErrorListener* listener = nullptr) override;

    /// The body of one table whose header line has been read already.
    static CRef<CSeq_annot> ReadPavletFeatureTable(ILineReader& reader,
                                                   const std::string& seqid,
                                                   const std::string& annotname,
                                                   TFlags flags = 0,
                                                   ILineErrorListener* listener = nullptr,
                                                   ITableFilter* filter = nullptr);
    /// Finds the next header line, then reads its table.
    static CRef<CSeq_annot> ReadPavletFeatureTable(ILineReader& reader, TFlags flags = 0,
                                                   ILineErrorListener* listener = nullptr,
                                                   ITableFilter* filter = nullptr,
                                                   const std::string& seqid_prefix =
                                                       std::string());
    // Mirrors the ILineReader version with the same parameters. Passing seqid and annotname
    // selects this overload; leaving them out selects the next one, which looks for a header
    // itself.
    static CRef<CSeq_annot> ReadPavletFeatureTable(std::istream& ifs,
                                                   const std::string& seqid,
                                                   const std::string& annotname,
                                                   TFlags flags = 0,
                                                   ILineErrorListener* listener = nullptr,
                                                   ITableFilter* filter = nullptr);
    // Has no seqid_prefix parameter, so a caller that needs a prefix has to wrap the stream in an
    // ILineReader.
    static CRef<CSeq_annot> ReadPavletFeatureTable(std::istream& ifs, TFlags flags = 0,
                                                   ILineErrorListener* listener = nullptr,
                                                   ITableFilter* filter = nullptr);

    /// Reads every remaining table onto the Bioseq of `entry` that its
    /// first feature names.
    static void ReadPavletFeatureTables(ILineReader& reader, CSeq_entry& entry,
                                        TFlags flags = 0,
                                        ILineErrorListener* listener = nullptr,
                                        ITableFilter* filter = nullptr);
    // Returns nothing: the entry is modified in place, so tables already attached stay there if a
    // later one fails by throwing.
    static void ReadPavletFeatureTables(std::istream& ifs, CSeq_entry& entry,
                                        TFlags flags = 0,
                                        ILineErrorListener* listener = nullptr,
                                        ITableFilter* filter = nullptr);

    // Works on one line without any reader, so a caller can test a line before deciding how to go
    // on. Use the two output strings only when the result is true.
    static bool ParseInitialFeatureLine(const CTempString& line_arg, std::string& out_seqid,
                                        std::string& out_annotname);

    // The location is taken as non-const, so do not count on it staying unchanged or independent
    // of the returned feature. seq_id is an optional pointer, null by default, whereas AddFeatQual
    // takes the same information as a string.
    static CRef<CSeq_feat> CreateSeqFeat(const std::string& feat, CSeq_loc& location,
                                         TFlags flags = 0,
                                         ILineErrorListener* listener = nullptr,
                                         unsigned int line = 0,
                                         std::string* seq_id = nullptr,
                                         ITableFilter* filter = nullptr);
    // The handle is copied but still refers to the caller's feature, so the qualifier lands there
    // and nothing needs returning. The feature's key is passed separately as text. line and seq_id
    // default to 0 and an empty string; pass real ones when a listener is given, or its reports
    // cannot point to the input.
    static void AddFeatQual(CRef<CSeq_feat> sfp, const std::string& feat_name,
                            const std::string& qual, const std::string& val,
                            TFlags flags = 0, ILineErrorListener* listener = nullptr,
                            int line = 0, const std::string& seq_id = std::string());
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___READFEAT__HPP
