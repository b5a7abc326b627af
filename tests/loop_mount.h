// A file system of its own for one test: an image file made with mkfs and
// mounted on a loop device, unmounted and its loop device freed when the
// object goes (or at Unmount()). Needs root and a free loop device.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace t310::test {

class LoopMountedImage {
 public:
  LoopMountedImage() = default;
  LoopMountedImage(const LoopMountedImage&) = delete;
  LoopMountedImage& operator=(const LoopMountedImage&) = delete;
  ~LoopMountedImage() { Unmount(); }

  // Makes the image file `image` of sizeMb megabytes with mkfs.<type> and
  // mkfsOptions, and mounts it on mountPoint (made here). False, with why,
  // where the machine cannot.
  bool Mount(const std::string& image, const std::string& mountPoint, const std::string& type,
             const std::string& mkfsOptions, int sizeMb, std::string* why) {
    const std::string make = "truncate -s " + std::to_string(sizeMb) + "M " + image + " && mkfs." +
                             type + " -q " + mkfsOptions + " " + image + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
      *why = "mkfs." + type + " failed";
      return false;
    }
    FILE* out = ::popen(("losetup -f --show " + image + " 2>/dev/null").c_str(), "r");
    char name[64] = {};
    const bool attached = out != nullptr && std::fgets(name, sizeof name, out) != nullptr;
    if (out != nullptr) ::pclose(out);
    if (!attached) {
      *why = "no loop device (attaching one needs root)";
      return false;
    }
    loop_ = name;
    loop_.erase(loop_.find_last_not_of("\n") + 1);
    ::mkdir(mountPoint.c_str(), 0755);
    if (::mount(loop_.c_str(), mountPoint.c_str(), type.c_str(), 0, nullptr) != 0) {
      *why = "mounting the image: " + std::string(std::strerror(errno));
      return false;
    }
    mountPoint_ = mountPoint;
    return true;
  }

  void Unmount() {
    if (!mountPoint_.empty()) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    if (!loop_.empty()) (void)!std::system(("losetup -d " + loop_ + " 2>/dev/null").c_str());
    mountPoint_.clear();
    loop_.clear();
  }

 private:
  std::string loop_;
  std::string mountPoint_;
};

}  // namespace t310::test
