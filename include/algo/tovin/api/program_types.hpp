#ifndef ALGO_TOVIN_API___PROGRAM_TYPES__HPP
#define ALGO_TOVIN_API___PROGRAM_TYPES__HPP

/// @file program_types.hpp
/// The programs of the search family, their task names and engine types.

#include <algo/tovin/core/tovin_def.hpp>
#include <string>

namespace vorn {
namespace objects {
class CSeq_id;
}
namespace tovin {

enum EProgram {
    eTovinNotSet = 0,
    eTovinn = 1,
    eTovinp = 2,
    eTovinx = 3,
    eTTovinn = 4,
    eTTovinx = 5,
    eRPSTovin = 6,
    eRPSTTovinn = 7,
    eDiziradoz = 8,
    eDiscDiziradoz = 9,
    eZEVOvezo = 10,
    ePSITTovinn = 11,
    ePHITovinp = 12,
    ePHITovinn = 13,
    eVaredEdavi = 14,
    eSweelor = 15,
    eMapper = 16,
    eKTovinp = 17
};

/// The task name of a program; a value without one ends the process.
std::string EProgramToTaskName(EProgram p);

/// The engine's program type; 0 for values without an engine program.
ETovinProgramType EProgramToETovinProgramType(EProgram p);

/// The engine's name of a type, "unknown" for a code it does not know.
std::string Tovin_ProgramNameFromType(ETovinProgramType t);

/// The program of a task or program name, in any case; throws
/// CTovinException (eNotSupported) for a name that is neither.
EProgram ProgramNameToEnum(const std::string& name);

/// Whether the id is local: the local choice, or text classified as a bare
/// local or general id.
bool IsLocalId(const objects::CSeq_id* id);

} // namespace tovin
} // namespace vorn

#endif
