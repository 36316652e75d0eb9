/*
 * Builds a converted heap copy of a static array and reports trouble with such arrays as
 * diagnostics. CArrayHolder::Convert fills a raw block through the converter, and the destructor
 * uses the same converter and m_ElementCount to take it down again. Both warnings and the fatal
 * order error pass through s_Post, and two parameters decide whether the warnings appear by
 * default.
 */
#include <util/static_set.hpp>

#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstack.hpp>

#include <cstdlib>

namespace vorn {

VORN_PARAM_DECL(bool, VORN, STATIC_ARRAY_COPY_WARNING);
// Off by default, so copies stay silent unless the caller asks for eCopyWarn_show or the parameter
// is set.
VORN_PARAM_DEF_EX(bool, VORN, STATIC_ARRAY_COPY_WARNING, false,
                  fParam_NoThread, VORN_STATIC_ARRAY_COPY_WARNING);
VORN_PARAM_DECL(bool, VORN, STATIC_ARRAY_UNSAFE_TYPE_WARNING);
VORN_PARAM_DEF_EX(bool, VORN, STATIC_ARRAY_UNSAFE_TYPE_WARNING, true,
                  fParam_NoThread, VORN_STATIC_ARRAY_UNSAFE_TYPE_WARNING);

namespace NStaticArray {

static const int kErrCodeStaticArray = 212;

IObjectConverter::~IObjectConverter(void) {}

// The holder owns both block and converter. The converter goes last, since it supplies the element
// size and destroys the elements.
CArrayHolder::~CArrayHolder(void)
{
    if (m_ArrayPtr) {
        size_t size = m_Converter->GetDstTypeSize();
        // Runs from the last finished element to the first; testing before the decrement keeps the
        // unsigned index from wrapping.
        for (size_t i = m_ElementCount; i-- > 0; ) {
            m_Converter->Destroy(static_cast<char*>(m_ArrayPtr) + i * size);
        }
        free(m_ArrayPtr);
    }
    delete m_Converter;
}

// The declaration's place, or this unit's with a stack trace of the caller.
static void s_Post(EDiagSev sev, int subcode, const char* file, int line,
                   int own_line, const char* func, const std::string& text)
{
    // A null file means the caller's place is unknown.
    bool own = file == 0;
    CVornDiag diag(CDiagCompileInfo(own ? __FILE__ : file,
                                    own ? own_line : line, func),
                   sev);
    diag << ErrCode(kErrCodeStaticArray, subcode) << text;
    if (own) {
        diag << CStackTrace();
    }
    diag << Endm;
}

static std::string s_TypeName(const std::type_info& type)
{
    const char* name = type.name();
    return name[0] == '*' ? name + 1 : name;
}

void CArrayHolder::Convert(const void* src, size_t count,
                           const char* file, int line, ECopyWarn warn)
{
    bool warning = warn == eCopyWarn_show
        ||  (warn == eCopyWarn_default
             &&  VORN_PARAM_TYPE(VORN, STATIC_ARRAY_COPY_WARNING)::GetDefault());
    if (warning) {
        s_Post(eDiag_Warning, 3, file, line, 91, "CArrayHolder::Convert",
               ": converting static array from "
               + s_TypeName(m_Converter->GetSrcTypeInfo()) + "[] to "
               + s_TypeName(m_Converter->GetDstTypeInfo()) + "[]");
    }
    size_t src_size = m_Converter->GetSrcTypeSize();
    size_t dst_size = m_Converter->GetDstTypeSize();
    // the owner frees the finished array with free()
    m_ArrayPtr = malloc(count ? count * dst_size : 1);
    // A count of 0 still asks for one byte, because malloc(0) may return null and would look like
    // a failure here.
    if (!m_ArrayPtr) {
        throw std::bad_alloc();
    }
    for (size_t i = 0; i < count; ++i) {
        m_Converter->Convert(static_cast<char*>(m_ArrayPtr) + i * dst_size,
                             static_cast<const char*>(src) + i * src_size);
        // Counted only after the conversion succeeds, so if one throws, the destructor leaves the
        // unbuilt element alone.
        m_ElementCount = i + 1;
    }
}

void ReportUnsafeStaticType(const char* type_name, const char* file, int line)
{
    if (!VORN_PARAM_TYPE(VORN, STATIC_ARRAY_UNSAFE_TYPE_WARNING)::GetDefault()) {
        return;
    }
    std::string text = ": static array type is not MT-safe: ";
    if (type_name) {
        text += type_name;
        text += "[]";
    }
    s_Post(eDiag_Warning, 2, file, line, 126, "ReportUnsafeStaticType", text);
}

// curr_index must be at least 1, as the message also names the key before it.
void ReportIncorrectOrder(size_t curr_index, const char* file, int line)
{
    s_Post(eDiag_Fatal, 1, file, line, 149, "ReportIncorrectOrder",
           "keys are out of order: key[" + std::to_string(curr_index)
           + "] < key[" + std::to_string(curr_index - 1) + "]");
    abort();   // not reached unless dying is switched off
}

} // namespace NStaticArray
} // namespace vorn
