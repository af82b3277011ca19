// A Socket.IO server for the tests and the benchmark, on loopback only.
// Arguments: --port N (0 = a free port), --ping-interval ms, --ping-timeout ms,
// --refuse TOKEN (namespace connects carrying that token are refused).
// It writes one JSON line per happening to stdout and takes one JSON
// command per line on stdin.
"use strict";
const http = require("http");
const readline = require("readline");
const { Server } = require("socket.io");

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2)
  args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];

const say = (obj) => process.stdout.write(JSON.stringify(obj) + "\n");

const httpServer = http.createServer();
const io = new Server(httpServer, {
  transports: ["websocket"],
  pingInterval: Number(args["ping-interval"] || 25000),
  pingTimeout: Number(args["ping-timeout"] || 20000),
});

io.use((socket, next) => {
  const auth = socket.handshake.auth;
  if (args.refuse !== undefined && auth && auth.token === args.refuse) {
    say({ type: "refused", auth });
    return next(new Error("unauthorized"));
  }
  next();
});

let oneWay = 0;
io.on("connection", (socket) => {
  say({ type: "connection", id: socket.id, auth: socket.handshake.auth, token: socket.handshake.auth.token ?? null });
  socket.onAny((name, ...rest) => {
    if (name === "echo") return socket.emit("echo", ...rest);
    if (name === "bench_one_way") { oneWay++; return; }
    if (name === "bench_report") { socket.emit("bench_count", { count: String(oneWay) }); oneWay = 0; return; }
    say({ type: "event", id: socket.id, name, args: rest });
  });
  socket.on("disconnect", (reason) => say({ type: "disconnect", id: socket.id, reason }));
});

readline.createInterface({ input: process.stdin }).on("line", (line) => {
  let cmd;
  try { cmd = JSON.parse(line); } catch { return; }
  if (cmd.cmd === "emit") io.emit(cmd.event, ...(cmd.args || []));
  else if (cmd.cmd === "raw") {
    // A frame written straight onto every client's WebSocket.
    for (const socket of io.of("/").sockets.values()) socket.conn.transport.socket.send(cmd.data);
  } else if (cmd.cmd === "kick") io.disconnectSockets(true);
  say({ type: "done", cmd: cmd.cmd });
});
process.stdin.on("end", () => process.exit(0));

httpServer.listen(Number(args.port || 0), "127.0.0.1", () => say({ type: "listening", port: httpServer.address().port }));
