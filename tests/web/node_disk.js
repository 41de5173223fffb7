// The headless tests under node keep their scratch directories in the browser's own file system
// (MEMFS), where the program's files behave as on the page; the sources and the build, which hold
// the fixtures, are node's disk mounted at the same paths.
Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
  const mounted = [];
  for (const dir of (process.env.MORVIN_NODE_MOUNTS || '').split(':').filter(Boolean)) {
    if (mounted.some((m) => dir === m || dir.startsWith(m + '/'))) continue;
    FS.mkdirTree(dir);
    FS.mount(NODEFS, { root: dir }, dir);
    mounted.push(dir);
  }
});
