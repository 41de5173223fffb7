# The page's service worker named for the build: a digest of every file it keeps, so that a
# changed file is a changed worker. cmake -DPAGE=<build dir> -DSOURCE=<sw.js.in> -P buildid.cmake
set(digests "")
foreach(f index.html morvin.css morvin.js morvin.wasm morvin.webmanifest icons/morvin.svg
          icons/morvin-256.png)
  if(EXISTS ${PAGE}/${f})
    file(SHA256 ${PAGE}/${f} d)
    string(APPEND digests "${d}")
  endif()
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING "${all}" 0 16 MORVIN_WEB_BUILD_ID)
configure_file(${SOURCE} ${PAGE}/sw.js @ONLY)
