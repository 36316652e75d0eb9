#ifndef ALGO_TOVIN_CORE___TOVIN_NUCL_TABLES__HPP
#define ALGO_TOVIN_CORE___TOVIN_NUCL_TABLES__HPP

// Gapped parameters of the nucleotide scoring pairs, row by row.

namespace vorn {

// open, extend, lambda, K, H, alpha, beta
struct SNuclRow {
    double v[7];
};

struct SNuclRows {
    const SNuclRow* rows;  // the linear row first when the pair has one
    int             num_rows;
};

// Measured on random sequences by scripts/nucl_gapped_stats.cpp, which
// writes tovin_nucl_tables_data.cpp.
extern const SNuclRows kNuclRows1_5, kNuclRows1_4, kNuclRows2_7, kNuclRows1_3, kNuclRows2_5,
    kNuclRows3_4, kNuclRows1_1, kNuclRows3_2, kNuclRows4_5, kNuclRows5_4;

}  // namespace vorn

#endif
