#include <algo/tovin/tovininput/tovin_query_vector.hpp>
