#ifndef ALGO_TOVIN_API___GENCODE_SINGLETON__HPP
#define ALGO_TOVIN_API___GENCODE_SINGLETON__HPP

/// @file gencode_singleton.hpp
/// Keeps the engine's genetic-code registry alive and filled while options
/// objects exist.

#include <memory>

namespace vorn {
namespace tovin {

/// The translation table of a genetic code, 64 standard amino-acid codes
/// (one per codon); null for -1 or an unknown code.
std::unique_ptr<unsigned char[]> FindGeneticCode(int genetic_code);

/// One user of the engine's registry: the first creates it, the last frees
/// it.  Every change happens under one process-wide mutex.
class CAutomaticGenCodeSingleton
{
public:
    /// Adds the code (0 meaning the standard code 1) when it is missing.
    explicit CAutomaticGenCodeSingleton(int genetic_code = 0);
    ~CAutomaticGenCodeSingleton(void);

    CAutomaticGenCodeSingleton(const CAutomaticGenCodeSingleton&) = delete;
    CAutomaticGenCodeSingleton& operator=(const CAutomaticGenCodeSingleton&) = delete;

    void AddGeneticCode(int genetic_code);
};

} // namespace tovin
} // namespace vorn

#endif
