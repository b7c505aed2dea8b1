#!/usr/bin/env bash
# Installs the Debian packages Emberwatch needs to build, run and test.
# Does nothing when they are all present already.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config g++ clang libclang-rt-14-dev lld
  libcurl4-openssl-dev libssl-dev libjsoncpp-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libsqlite3-dev
  libx11-dev libxi-dev libxrandr-dev libxext-dev libxfixes-dev xvfb openbox i3-wm xdotool xclip x11-utils trayer xcompmgr tk
  # The desktop tests' other window managers (KDE's, GNOME's, one without EWMH
  # lists) and the Win32 game stand-in: built with MinGW, run under Wine (64-bit).
  kwin-x11 mutter twm gcc-mingw-w64-x86-64-win32 wine wine64
  libcairo2-dev libpango1.0-dev libpugixml-dev fontconfig fonts-wqy-microhei
  chromium-headless-shell
  libnss3-tools
  # Reminders (libnotify); their tests run dunst on a private bus and read it back
  # with dbus-monitor and dunstctl (which calls systemd's busctl).
  libnotify-dev dunst dbus-daemon dbus-bin systemd
  # The X11 session-bus autolaunch (dbus-launch) that desktops carry and that
  # the program, run without a session bus, must never set off.
  dbus-x11
  locales uim-xim uim-pinyin
  # The English message catalogue is compiled at build time.
  gettext
  # The SVG art and icons are rendered to PNG at build time (rsvg-convert).
  librsvg2-bin desktop-file-utils dpkg-dev file lintian
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The input-method tests compose Chinese through uim, which serves only
# clients whose locale is one of its methods' languages; the language tests
# run the program under both locales.
for name in zh_CN en_US; do
  if ! locale -a 2>/dev/null | grep -qi "^$name\.utf-\?8\$"; then
    $sudo localedef -i "$name" -f UTF-8 "$name.UTF-8"
  fi
done
