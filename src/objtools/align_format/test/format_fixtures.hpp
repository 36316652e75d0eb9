#ifndef OBJTOOLS_ALIGN_FORMAT_TEST_FORMAT_FIXTURES__HPP
#define OBJTOOLS_ALIGN_FORMAT_TEST_FORMAT_FIXTURES__HPP

// The alignment fixtures and the names the report-helper tests use.

#include "../../alnmgr/test/aln_fixtures.hpp"
#include <objtools/align_format/align_format_util.hpp>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;
using namespace vorn::align_format;

typedef CAlignFormatUtil U;

#endif
