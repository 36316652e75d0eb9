#ifndef ALGO_TOVIN_TOVININPUT___TOVIN_ARGS__HPP
#define ALGO_TOVIN_TOVININPUT___TOVIN_ARGS__HPP

/// @file tovin_args.hpp
/// The command-line option groups of the search programs.

namespace vorn {

/// The options that choose and shape the report.
class CFormattingArgs
{
public:
    /// The report formats, numbered as the "outfmt" option numbers them.
    enum EOutputFormat {
        eOutfmt_Pairwise = 0,
        eOutfmt_QueryAnchored,
        eOutfmt_QueryAnchoredNoIdentities,
        eOutfmt_FlatQueryAnchored,
        eOutfmt_FlatQueryAnchoredNoIdentities,
        eOutfmt_Xml,
        eOutfmt_Tabular,
        eOutfmt_CommentedTabular,
        eOutfmt_AsnText,
        eOutfmt_AsnBinary,
        eOutfmt_CommaSeparated,
        eOutfmt_Archive,
        eOutfmt_JsonAlignments,
        eOutfmt_JsonFiles,
        eOutfmt_Xml2Files,
        eOutfmt_JsonSingle,
        eOutfmt_Xml2Single,
        eOutfmt_Sam,
        eOutfmt_OrganismReport,
        eOutfmt_Count
    };
};

}  // namespace vorn

#endif
