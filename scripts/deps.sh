#!/usr/bin/env bash
# Installs the Debian packages the station needs, when any is missing:
# the build tools and Qt (with lupdate and lrelease for the translations),
# and what the package is made and checked with
# (help2man for the manual pages, Qt's own translations, dpkg-dev for the shared-library
# dependencies, desktop-file-utils and appstream for the validators, lintian
# for the package check),
# libmosquitto-dev for the position publisher, and mosquitto, its clients
# and openssl that the publisher's tests and the multi-site demo run;
# node and npm (Debian's, when the machine has none) for the live view page,
# and chromium, its driver and Selenium for the page's browser test.
# Uses sudo when not run as root.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config qtbase5-dev libqt5serialport5-dev libqt5svg5 libeigen3-dev zlib1g-dev
          libmosquitto-dev mosquitto mosquitto-clients openssl
          qttools5-dev qttools5-dev-tools qttranslations5-l10n
          help2man gzip dpkg-dev file desktop-file-utils appstream lintian
          chromium chromium-driver python3-selenium "$@")
# A node and npm from elsewhere (e.g. a newer one) are kept.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
  fi
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi
