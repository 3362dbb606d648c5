# Sourced by the suites that run programs under Wine: Wine names the files of this system in the
# encoding of the locale, so that without a UTF-8 locale (no LANG, as in a bare chroot or container)
# it cannot create a file named "Prüfbild-日本". C.UTF-8 is always there on Debian.
if [[ "$(locale charmap 2>/dev/null)" != "UTF-8" ]]; then
    export LC_ALL=C.UTF-8
fi
