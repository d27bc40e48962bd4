// A TCP and a UDP listener on 127.0.0.1 for the end-to-end tests: logs one line per TCP
// connection ("TCP" and the first line it sends) and per UDP datagram ("UDP" and its size) to
// the log file, so that a test can tell whether a page reached this machine's network at all.
// Writes "TCP_PORT UDP_PORT" to the port file once both listen.
//   node net_listeners.mjs PORT_FILE LOG_FILE
import { appendFileSync, writeFileSync } from 'node:fs';
import { createSocket } from 'node:dgram';
import { createServer } from 'node:net';

const [portFile, logFile] = process.argv.slice(2);
const log = (line) => appendFileSync(logFile, `${line}\n`);

const tcp = createServer((socket) => {
  log('TCP connection');
  socket.once('data', (data) => log(`TCP ${JSON.stringify(data.toString('latin1').split('\r\n')[0])}`));
  socket.on('error', () => {});
  setTimeout(() => socket.destroy(), 1000);
});
const udp = createSocket('udp4');
udp.on('message', (message) => log(`UDP ${message.length} bytes`));

tcp.listen(0, '127.0.0.1', () => {
  udp.bind(0, '127.0.0.1', () => {
    writeFileSync(portFile, `${tcp.address().port} ${udp.address().port}\n`);
  });
});
process.on('SIGTERM', () => process.exit(0));
