// A local HTTP server for the end-to-end tests: answers every request with a small page and
// logs one line per request, "HOST PATH", to the log file. Listens on 127.0.0.1 on a free port,
// which it writes to the port file once it is listening. With a third file it also logs
// "MILLISECONDS HOST PATH" there, the time on a monotonic clock from the server's start, so
// that a test can tell when each request arrived.
//   node request_log_server.mjs PORT_FILE LOG_FILE [TIMED_LOG_FILE]
import { appendFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { performance } from 'node:perf_hooks';

const [portFile, logFile, timedLogFile] = process.argv.slice(2);

const server = createServer((request, response) => {
  const arrived = performance.now();
  // A request sent as to a proxy carries the whole address; a direct one only the path.
  let host = request.headers.host ?? '';
  let path = request.url ?? '';
  if (/^[a-z]+:\/\//i.test(path)) {
    const url = new URL(path);
    host = url.host;
    path = url.pathname + url.search;
  }
  host = host.replace(/:\d+$/, '');
  appendFileSync(logFile, `${host} ${path}\n`);
  if (timedLogFile) appendFileSync(timedLogFile, `${arrived.toFixed(1)} ${host} ${path}\n`);
  // Nothing is kept, so every navigation to a page is a request here; and the page names an
  // icon of its own, so that the web engine asks for no /favicon.ico besides.
  response.writeHead(200, {
    'Content-Type': 'text/html; charset=utf-8',
    'Cache-Control': 'no-store',
  });
  response.end(`<!doctype html><title>${path}</title><link rel="icon" href="data:,">` +
               `<p>${path}</p>\n`);
});

server.listen(0, '127.0.0.1', () => {
  writeFileSync(portFile, `${server.address().port}\n`);
});
process.on('SIGTERM', () => {
  server.close(() => process.exit(0));
  server.closeAllConnections();
});
