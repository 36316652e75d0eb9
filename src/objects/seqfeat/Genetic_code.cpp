#include <objects/seqfeat/Genetic_code.hpp>
