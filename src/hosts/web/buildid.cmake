# The page's service worker named for the build: a digest of every file it keeps, so that a
# changed file is a changed worker. The list of those files is said here and given to the worker.
# cmake -DPAGE=<build dir> -DSOURCE=<sw.js.in> -P buildid.cmake
set(files index.html morvin.css morvin.js morvin.wasm morvin.webmanifest icons/morvin.svg
          icons/morvin-256.png icons/morvin-512.png morvin-convert.js morvin-convert.wasm)
set(digests "")
set(kept "'./'")
foreach(f ${files})
  if(EXISTS ${PAGE}/${f})
    file(SHA256 ${PAGE}/${f} d)
    string(APPEND digests "${d}")
    string(APPEND kept ", '${f}'")
  endif()
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING "${all}" 0 16 MORVIN_WEB_BUILD_ID)
set(MORVIN_WEB_FILES "[${kept}]")
configure_file(${SOURCE} ${PAGE}/sw.js @ONLY)
