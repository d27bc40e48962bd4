// A local HTTP server for the end-to-end tests: answers every request with a small page and
// logs one line per request, "HOST PATH", to the log file. Listens on 127.0.0.1 on a free port,
// which it writes to the port file once it is listening.
//   node request_log_server.mjs PORT_FILE LOG_FILE
import { appendFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';

const [portFile, logFile] = process.argv.slice(2);

const server = createServer((request, response) => {
  // A request sent as to a proxy carries the whole address; a direct one only the path.
  let host = request.headers.host ?? '';
  let path = request.url ?? '';
  if (/^[a-z]+:\/\//i.test(path)) {
    const url = new URL(path);
    host = url.host;
    path = url.pathname + url.search;
  }
  appendFileSync(logFile, `${host.replace(/:\d+$/, '')} ${path}\n`);
  response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
  response.end(`<!doctype html><title>${path}</title><p>${path}</p>\n`);
});

server.listen(0, '127.0.0.1', () => {
  writeFileSync(portFile, `${server.address().port}\n`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
