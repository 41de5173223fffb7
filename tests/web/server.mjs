// The page's folder served as a deployment serves it: each file with its type, compressed with
// gzip when the browser accepts it, revalidated by its ETag. The tests start it on a free port;
// scripts/web.sh runs it as a command:  node server.mjs <folder> <port>
import { createHash } from 'node:crypto';
import { readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml', '.png': 'image/png' };
const compressible = new Set(['.html', '.js', '.css', '.wasm', '.webmanifest', '.svg']);

export function serve(dir, port = 0, host = '127.0.0.1') {
  const root = resolve(dir);
  const packed = new Map();  // path -> { mtime, body, gzip, etag }
  const server = createServer((req, res) => {
    let path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    let st;
    try {
      st = statSync(file);
      if (!file.startsWith(root + sep) || !st.isFile()) throw new Error('not a file');
    } catch (e) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found\n');
      return;
    }
    let entry = packed.get(file);
    if (!entry || entry.mtime !== st.mtimeMs) {
      const body = readFileSync(file);
      entry = { mtime: st.mtimeMs, body, gzip: null,
        etag: '"' + createHash('sha1').update(body).digest('hex').slice(0, 20) + '"' };
      if (compressible.has(extname(file))) entry.gzip = gzipSync(body, { level: 9 });
      packed.set(file, entry);
    }
    const headers = { 'Content-Type': types[extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache', ETag: entry.etag, Vary: 'Accept-Encoding' };
    if (req.headers['if-none-match'] === entry.etag) {
      res.writeHead(304, headers);
      res.end();
      return;
    }
    const gzip = entry.gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '');
    const body = gzip ? entry.gzip : entry.body;
    if (gzip) headers['Content-Encoding'] = 'gzip';
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((done) => server.listen(port, host, () => done(server)));
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  const server = await serve(dir, Number(port || 8080));
  console.log(`MORVIN: http://127.0.0.1:${server.address().port}/`);
}
