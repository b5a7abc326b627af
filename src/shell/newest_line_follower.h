// Whether the text box's view stays on the newest line of the echo. Lines
// appended by a run bring the newest line into view, and from then on the
// view follows the end: when the box is resized (and its lines wrap anew)
// the window moves the newest line back to the bottom, fully in view. A user
// who scrolls away from the end keeps their place through resizes, until
// they scroll back to the end or the next lines are appended.
//
// The window tells it what happened to the view, and asks it after every
// resize:
//   AppendLines:         ... bring the newest line into view; ShowedNewest()
//   the user scrolled:   UserScrolled(newest line now at the bottom?)
//   after a resize:      if (FollowsNewest()) bring the newest line into view
// A window must not report the moves it makes itself (a resize re-wrapping
// the lines, its own scrolling) as the user's.
#pragma once

namespace t310 {

class NewestLineFollower {
 public:
  void ShowedNewest() { following_ = true; }
  void UserScrolled(bool newestAtBottom) { following_ = newestAtBottom; }
  bool FollowsNewest() const { return following_; }

 private:
  bool following_ = true;
};

}  // namespace t310
