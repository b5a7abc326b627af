#!/bin/sh
# wine-small-drive.sh mount|unmount WINE_RUN PREFIX FOLDER LETTER
#
# Gives the Wine prefix a drive LETTER (e.g. s) of 256 KiB: a tmpfs mounted
# at FOLDER (inside the build folder), so that tests can fill a drive. Where
# mounting is not allowed (not root, no CAP_SYS_ADMIN) there is no drive and
# the tests that need it skip. Always succeeds.
set -u
action=$1 wine_run=$2 prefix=$3 folder=$4 letter=$5
link="$prefix/dosdevices/$letter:"

case $action in
  mount)
    sh "$wine_run" "$prefix" || exit 0
    mkdir -p "$folder"
    if ! mountpoint -q "$folder"; then
      mount -t tmpfs -o size=256k,mode=0777 t310-wine-drive "$folder" 2>/dev/null || {
        echo "no small drive: mounting a tmpfs needs root with CAP_SYS_ADMIN"
        exit 0
      }
    fi
    ln -sfn "$folder" "$link"
    echo "drive $letter: is a 256 KiB tmpfs at $folder"
    ;;
  unmount)
    rm -f "$link"
    if mountpoint -q "$folder"; then
      umount "$folder" 2>/dev/null || umount -l "$folder" 2>/dev/null
    fi
    rmdir "$folder" 2>/dev/null
    ;;
esac
exit 0
