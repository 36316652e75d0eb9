/*
 * Turns option settings into a list of named parameters. The C++ type of the value picks the
 * SetValue overload, and the overload then records the index, drops it silently or throws, so an
 * index that one overload records can be refused by another. Recording goes through x_SetOneParam,
 * which replaces an entry of the same name or appends a new one. Defaults mode is tested ahead of
 * all this, so in that mode even an index that would be refused passes without an exception.
 */
#include "options_remote.hpp"
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/tovin/Tovin4_cutoff.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>

#include <algorithm>
#include <cstdio>

namespace vorn {
namespace tovin {

using namespace objects;

CTovinOptionsRemote::CTovinOptionsRemote(void)
    : m_Params(new CTovin4_parameters), m_DefaultsMode(false)
{
}

CTovinOptionsRemote::CTovinOptionsRemote(const CTovinOptionsRemote& other)
    : CObject(), m_Params(new CTovin4_parameters), m_DefaultsMode(other.m_DefaultsMode)
{
    // The initializer list has already given this object a list of its own, so the contents are
    // copied into it and the two objects can be changed apart.
    m_Params->Assign(*other.m_Params);
}

CTovinOptionsRemote::~CTovinOptionsRemote(void)
{
}

void CTovinOptionsRemote::x_Refuse(const char* text) const
{
    // Throws with "err:" put before the text, so callers see for example "err:tried to set option
    // (999) and value (5), line (538)."
    VORN_THROW(CTovinException, eInvalidOptions, std::string("err:") + text);
}

void CTovinOptionsRemote::x_SetOneParam(ETovinOptIdx opt, CTovin4_value& value)
{
    CRef<CTovin4_parameter> p(new CTovin4_parameter);
    const std::string& name = CTovin4Field::GetName(opt);
    p->SetName(name);
    p->SetValue(value);
    // A re-set option keeps its first place; a new one goes last.
    for (auto& old : m_Params->Set()) {
        if (old->IsSetName() && old->GetName() == name) {
            // Swaps the reference in the list instead of editing the old parameter, so the entry's
            // position stays while its value object is a new one.
            old = p;
            return;
        }
    }
    m_Params->Set().push_back(p);
}

void CTovinOptionsRemote::ResetValue(ETovinOptIdx opt)
{
    const std::string& name = CTovin4Field::GetName(opt);
    auto& params = m_Params->Set();
    // IsSetName is tested first, so GetName is asked only of entries that have a name; nameless
    // entries stay in the list.
    params.remove_if([&name](const CRef<CTovin4_parameter>& p) {
        return p->IsSetName() && p->GetName() == name;
    });
}

static bool s_In(int opt, std::initializer_list<int> list)
{
    return std::find(list.begin(), list.end(), opt) != list.end();
}

void CTovinOptionsRemote::SetValue(ETovinOptIdx opt, int value)
{
    // Comes before the index is looked at, so in defaults mode nothing is recorded and nothing is
    // refused.
    if (m_DefaultsMode)
        return;
    if (s_In(opt, {101, 103, 105, 106, 110, 111, 112, 114, 120, 121, 128, 129, 131, 132, 138,
                   141, 144, 145, 146, 147, 153, 156, 157, 158, 160, 162})) {
        CRef<CTovin4_value> v(new CTovin4_value);
        v->SetInteger(value);
        x_SetOneParam(opt, *v);
        return;
    }
    if (opt == eTovinOpt_StrandOption) {
        // Only the three strand values have a strand-type form.
        CRef<CTovin4_value> v(new CTovin4_value);
        // A value of 2 is stored as a strand type, while 0 or 4 is stored as a plain integer and
        // is not refused.
        if (value >= 1 && value <= 3)
            v->SetStrand_type(ETovin4_strand_type(value));
        else
            v->SetInteger(value);
        x_SetOneParam(opt, *v);
        return;
    }
    // These indexes are accepted but leave no parameter behind; the caller gets no sign that the
    // value was dropped.
    if (s_In(opt, {102, 134, 150, 151}))
        return;
    char buf[1024];
    // The number after "line" is a fixed part of the text. It differs in each overload, so a
    // message with 538 came from the int overload and one with 615 from the double overload.
    snprintf(buf, sizeof buf, "tried to set option (%d) and value (%d), line (%d).", int(opt),
             value, 538);
    x_Refuse(buf);
}

void CTovinOptionsRemote::SetValue(ETovinOptIdx opt, double value)
{
    if (m_DefaultsMode)
        return;
    if (s_In(opt, {115, 116, 125, 126, 127, 135, 136, 155, 165, 166, 168})) {
        CRef<CTovin4_value> v(new CTovin4_value);
        v->SetReal(value);
        x_SetOneParam(opt, *v);
        return;
    }
    if (opt == eTovinOpt_EvalueThreshold) {
        CRef<CTovin4_value> v(new CTovin4_value);
        // The threshold travels as the E-value choice of a cutoff, not as a plain real like the
        // indexes above.
        v->SetCutoff().SetE_value(value);
        x_SetOneParam(opt, *v);
        return;
    }
    if (opt == eTovinOpt_XDropoff)
        return;
    char buf[1024];
    snprintf(buf, sizeof buf, "tried to set option (%d) and value (%f), line (%d).", int(opt),
             value, 615);
    x_Refuse(buf);
}

void CTovinOptionsRemote::SetValue(ETovinOptIdx opt, Int8 value)
{
    if (m_DefaultsMode)
        return;
    if (opt == eTovinOpt_DbLength || opt == eTovinOpt_EffectiveSearchSpace) {
        CRef<CTovin4_value> v(new CTovin4_value);
        v->SetBig_integer(value);
        x_SetOneParam(opt, *v);
        return;
    }
    char buf[1024];
    // The value is printed as a double, so 5 appears as 5.000000 in the message.
    snprintf(buf, sizeof buf, "tried to set option (%d) and value (%f), line (%d).", int(opt),
             double(value), 779);
    x_Refuse(buf);
}

void CTovinOptionsRemote::SetValue(ETovinOptIdx opt, const char* value)
{
    if (m_DefaultsMode)
        return;
    if (s_In(opt, {107, 118, 142, 154, 161, 164})) {
        CRef<CTovin4_value> v(new CTovin4_value);
        // A null pointer is recorded as an empty string, so the parameter is present afterwards;
        // ResetValue is the way to remove it.
        v->SetString(value ? value : "");
        x_SetOneParam(opt, *v);
        return;
    }
    char buf[1024];
    // At most the first 20 characters of the value go into the message.
    snprintf(buf, sizeof buf, "tried to set option (%d) and value (%.20s), line (%d).",
             int(opt), value ? value : "", 658);
    x_Refuse(buf);
}

void CTovinOptionsRemote::SetValue(ETovinOptIdx opt, bool value)
{
    if (m_DefaultsMode)
        return;
    if (s_In(opt, {108, 109, 113, 117, 137, 140, 149, 159, 163, 167})) {
        CRef<CTovin4_value> v(new CTovin4_value);
        v->SetBoolean(value);
        x_SetOneParam(opt, *v);
        return;
    }
    if (opt == eTovinOpt_UngappedMode) {
        // The options say "gapped"; the parameter says "ungapped".
        CRef<CTovin4_value> v(new CTovin4_value);
        // Gapped mode true is recorded as false, and gapped mode false as true.
        v->SetBoolean(!value);
        x_SetOneParam(opt, *v);
        return;
    }
    char buf[1024];
    snprintf(buf, sizeof buf, "tried to set option (%d) and value (%s), line (%d).", int(opt),
             value ? "true" : "false", 752);
    x_Refuse(buf);
}

void CTovinOptionsRemote::SetValue(ETovinOptIdx opt, EProgram value)
{
    // The program index is accepted without being recorded, and any other index is refused, so
    // this overload never adds a parameter.
    if (m_DefaultsMode || opt == eTovinOpt_Program)
        return;
    char buf[1024];
    snprintf(buf, sizeof buf, "tried to set option (%d) and value (%d), line (%d).", int(opt),
             int(value), 365);
    x_Refuse(buf);
}

} // namespace tovin
} // namespace vorn
