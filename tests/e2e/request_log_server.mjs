// A local HTTP server for the end-to-end tests: answers every request with a small page and
// logs one line per request, "HOST PATH", to the log file. Listens on 127.0.0.1 on a free port,
// which it writes to the port file once it is listening. With a third file it also logs
// "MILLISECONDS HOST PATH" there, the time on a monotonic clock from the server's start, so
// that a test can tell when each request arrived. With a fourth it logs "HOST PATH COOKIES"
// there, the request's Cookie header or "-". With "document" after it, each page also has a
// heading ("Page HOST PATH"), a link and a labelled text input, for a screen reader to find.
// Two variables change the answers: QUORVANE_TEST_PAGES, a folder: a request whose last path
// segment names a file there gets that file as the page; QUORVANE_TEST_SET_COOKIE: every answer
// sets this cookie, for a day. A path whose last segment starts with "auth-" is answered with
// 401 and a request for HTTP Basic credentials.
//   node request_log_server.mjs PORT_FILE LOG_FILE [TIMED_LOG_FILE [COOKIE_LOG_FILE [document]]]
import { appendFileSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { createServer } from 'node:http';
import { performance } from 'node:perf_hooks';

const [portFile, logFile, timedLogFile, cookieLogFile, pageKind] = process.argv.slice(2);
const pages = process.env.QUORVANE_TEST_PAGES;
const setCookie = process.env.QUORVANE_TEST_SET_COOKIE;
const escape = (text) => text.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);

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
  if (cookieLogFile) {
    appendFileSync(cookieLogFile, `${host} ${path} ${request.headers.cookie ?? '-'}\n`);
  }
  // Nothing is kept, so every navigation to a page is a request here; and the page names an
  // icon of its own, so that the web engine asks for no /favicon.ico besides.
  const headers = { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' };
  if (setCookie) headers['Set-Cookie'] = `${setCookie}; Max-Age=86400; Path=/`;
  if (basename(path.replace(/[?#].*$/, '')).startsWith('auth-')) {
    headers['WWW-Authenticate'] = 'Basic realm="quorvane test"';
    response.writeHead(401, headers);
    response.end('<!doctype html><title>401</title><link rel="icon" href="data:,"><p>Login needed</p>\n');
    return;
  }
  response.writeHead(200, headers);
  const page = pages ? join(pages, basename(path.replace(/[?#].*$/, ''))) : '';
  if (page && basename(page) && existsSync(page)) {
    response.end(readFileSync(page));
  } else {
    const body = pageKind === 'document'
      ? `<h1>Page ${escape(host)} ${escape(path)}</h1><p><a href="/linked.html">A link</a></p>` +
        `<p><label>Message <input name="message"></label></p>`
      : `<p>${path}</p>`;
    response.end(`<!doctype html><title>${path}</title><link rel="icon" href="data:,">` +
                 `${body}\n`);
  }
});

server.listen(0, '127.0.0.1', () => {
  writeFileSync(portFile, `${server.address().port}\n`);
});
process.on('SIGTERM', () => {
  server.close(() => process.exit(0));
  server.closeAllConnections();
});
