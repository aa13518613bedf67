// A small static file server for the built site, on 127.0.0.1 only.
//   node web/serve.mjs SITE_DIR [--port N] [--mount NAME=DIR]... [--query Q] [--stop-with-stdin]
// Serves SITE_DIR at / and each mounted folder at /NAME/ (a model's folder,
// so that ?model=NAME/x.mdl finds its companions beside it). Prints the
// address it listens on, followed by Q, as its first line; port 0 (the
// default) takes any free port.
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve, sep } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png', '.json': 'application/json',
};

const args = process.argv.slice(2);
let port = 0;
let query = '';
const roots = new Map();  // URL prefix -> folder
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--port') port = Number(args[++i]);
  else if (args[i] === '--query') query = args[++i];
  // For a parent that starts the server: it stops when the parent goes.
  else if (args[i] === '--stop-with-stdin') process.stdin.on('end', () => process.exit(0)).resume();
  else if (args[i] === '--mount') {
    const [name, dir] = args[++i].split(/=(.*)/s);
    roots.set(`/${name}/`, resolve(dir));
  } else roots.set('/', resolve(args[i]));
}
if (!roots.has('/')) {
  console.error('usage: node web/serve.mjs SITE_DIR [--port N] [--mount NAME=DIR]...');
  process.exit(2);
}

// The file a request names, or null: never outside its root.
function fileFor(urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  const prefixes = [...roots.keys()].sort((a, b) => b.length - a.length);
  for (const prefix of prefixes) {
    if (!path.startsWith(prefix)) continue;
    const root = roots.get(prefix);
    let file = resolve(join(root, path.slice(prefix.length)));
    if (file !== root && !file.startsWith(root + sep)) return null;
    try {
      if (statSync(file).isDirectory()) file = join(file, 'index.html');
      if (statSync(file).isFile()) return file;
    } catch {
      return null;
    }
    return null;
  }
  return null;
}

const server = createServer((req, res) => {
  const file = req.method === 'GET' || req.method === 'HEAD' ? fileFor(new URL(req.url, 'http://x').pathname) : null;
  if (!file) {
    res.writeHead(404, { 'content-type': 'text/plain' });
    res.end('not found\n');
    return;
  }
  res.writeHead(200, {
    'content-type': types[extname(file).toLowerCase()] || 'application/octet-stream',
    'content-length': statSync(file).size,
    'cache-control': 'no-cache',
  });
  if (req.method === 'HEAD') res.end();
  else createReadStream(file).pipe(res);
});
server.on('error', (e) => {
  console.error(`serve.mjs: ${e.message}`);
  process.exit(1);
});
server.listen(port, '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}/${query}`);
});
