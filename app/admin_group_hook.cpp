// PAPPL 1.3.1 admits a logged-in user to administration when the admin
// group is the user's primary group or one of the groups getgrouplist
// lists, but it reads getgrouplist's result as 0 for success (as BSD and
// macOS return); glibc returns the number of groups found. Every lookup thus
// looked failed to it, and a member of the admin group (usermod -aG lpadmin)
// was refused unless the group was the user's primary one. This
// getgrouplist, linked into the program and exported, answers libpappl's
// calls in the form libpappl reads and every other caller as glibc does.
#include <dlfcn.h>
#include <sys/types.h>

#include <cstring>

namespace {

using GroupListFunction = int (*)(const char*, gid_t, gid_t*, int*);

bool CalledFromPappl(const void* returnAddress) {
  Dl_info info{};
  if (dladdr(returnAddress, &info) == 0 || info.dli_fname == nullptr) return false;
  const char* slash = std::strrchr(info.dli_fname, '/');
  return std::strncmp(slash != nullptr ? slash + 1 : info.dli_fname, "libpappl.", 9) == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int getgrouplist(const char* user, gid_t group,
                                                                   gid_t* groups,
                                                                   int* ngroups) noexcept {
  static const auto real = reinterpret_cast<GroupListFunction>(dlsym(RTLD_NEXT, "getgrouplist"));
  if (real == nullptr) return -1;
  const int found = real(user, group, groups, ngroups);
  // *ngroups already holds the count PAPPL then walks.
  if (found >= 0 && CalledFromPappl(__builtin_return_address(0))) return 0;
  return found;
}
