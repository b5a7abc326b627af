// A compile-time check, built with the Windows engine: no macro of the
// Windows headers renames a member of the engine's interfaces. Such a macro
// (as <windows.h> has for ReplaceFile, CreateFile, GetFileAttributes...)
// silently renames the member in every file that includes that header first
// and not in the others: the two halves of the program then disagree on what
// the class is.
//
// Each interface member is listed below. A member that a macro renames fails
// the first assertion; a member renamed or removed in the interface without
// updating the list fails the second. A member added to an interface must be
// added here.
#include <aclapi.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windows.h>

#include <string_view>

#include "data_files.h"
#include "env.h"
#include "progress.h"
#include "regional_settings.h"
#include "unix_time.h"

// The spelling of name after the preprocessor: another one when a macro
// renames it. (The argument of # is not expanded; that of T310_EXPANDED is.)
#define T310_SPELLED(name) #name
#define T310_EXPANDED(name) T310_SPELLED(name)

#define T310_CHECK_MEMBER(Class, member)                              \
  static_assert(std::string_view(T310_EXPANDED(member)) == #member,   \
                "a Windows header macro renames " #Class "::" #member \
                "; choose "                                           \
                "a name no Windows header defines");                  \
  static_assert(                                                      \
      requires { &t310::Class::member; },                             \
      #Class "::" #member " is not a member: update this list")

#define T310_CHECK_FUNCTION(function)                                   \
  static_assert(std::string_view(T310_EXPANDED(function)) == #function, \
                "a Windows header macro renames t310::" #function       \
                "; choose a "                                           \
                "name no Windows header defines");                      \
  static_assert(                                                        \
      requires { &t310::function; }, #function " is no function: update this list")

T310_CHECK_MEMBER(SequentialFile, Read);
T310_CHECK_MEMBER(SequentialFile, Rewind);
T310_CHECK_MEMBER(SequentialFile, GetState);

T310_CHECK_MEMBER(WritableFile, Append);
T310_CHECK_MEMBER(WritableFile, Sync);
T310_CHECK_MEMBER(WritableFile, Close);

T310_CHECK_MEMBER(Folder, PathOf);
T310_CHECK_MEMBER(Folder, OpenForReading);
T310_CHECK_MEMBER(Folder, GetFileState);
T310_CHECK_MEMBER(Folder, CreateTemporary);
T310_CHECK_MEMBER(Folder, MoveOver);
T310_CHECK_MEMBER(Folder, Sync);
T310_CHECK_MEMBER(Folder, RemoveFile);

T310_CHECK_MEMBER(FolderEntry, Name);
T310_CHECK_MEMBER(FolderEntry, Kind);

T310_CHECK_MEMBER(BatchItem, Path);
T310_CHECK_MEMBER(BatchItem, ErrorCode);

T310_CHECK_MEMBER(Env, Default);
T310_CHECK_MEMBER(Env, OpenFolder);
T310_CHECK_MEMBER(Env, ListFolder);
T310_CHECK_MEMBER(Env, KindOfPath);

T310_CHECK_MEMBER(EnvWrapper, OpenFolder);
T310_CHECK_MEMBER(EnvWrapper, ListFolder);
T310_CHECK_MEMBER(EnvWrapper, KindOfPath);
T310_CHECK_MEMBER(EnvWrapper, OpenForReading);
T310_CHECK_MEMBER(EnvWrapper, GetFileState);
T310_CHECK_MEMBER(EnvWrapper, CreateTemporary);
T310_CHECK_MEMBER(EnvWrapper, MoveOver);
T310_CHECK_MEMBER(EnvWrapper, SyncFolder);
T310_CHECK_MEMBER(EnvWrapper, RemoveFile);

T310_CHECK_MEMBER(Progress, SetLabel);
T310_CHECK_MEMBER(Progress, SetCount);
T310_CHECK_MEMBER(Progress, AppendLine);
T310_CHECK_MEMBER(Progress, Warn);
T310_CHECK_MEMBER(Progress, ReportIoError);

T310_CHECK_FUNCTION(SameFile);
T310_CHECK_FUNCTION(ChangedBetween);
T310_CHECK_FUNCTION(PathDelimiters);
T310_CHECK_FUNCTION(FolderOf);
T310_CHECK_FUNCTION(IsDataFileName);
T310_CHECK_FUNCTION(CollectDataFiles);
T310_CHECK_FUNCTION(CaptureRegionalSettings);
T310_CHECK_FUNCTION(RegionalSettingsFromLocales);
T310_CHECK_FUNCTION(SystemDecimalSeparator);
T310_CHECK_FUNCTION(ReadTimeZone);
