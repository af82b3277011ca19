// The demo backend's live chat: a Socket.IO server on loopback that the
// demo backend (demo_chat.cpp) starts and drives. It decides nothing: it
// reports each connection's "join" and "send_message" with the token the
// connection was opened with (one JSON line on stdout), and the demo
// backend, which checks the token and the conversation, answers on stdin
// with the rooms to join and the messages to send to a room. A "leave"
// needs no check and is done here. It ends when its stdin closes.
//   node demo_socket_server.js [--port N]   (0, the default: a free port)
"use strict";
const http = require("http");
const readline = require("readline");
const { Server } = require("socket.io");

const portArg = process.argv.indexOf("--port");
const port = portArg > 0 ? Number(process.argv[portArg + 1]) || 0 : 0;
const say = (obj) => process.stdout.write(JSON.stringify(obj) + "\n");
const text = (v) => (typeof v === "string" ? v : null);
const room = (conversationId) => "conversation:" + conversationId;

const httpServer = http.createServer();
const io = new Server(httpServer, { transports: ["websocket"] });

io.on("connection", (socket) => {
  const auth = socket.handshake.auth || {};
  const token = text(auth.token) || "";
  socket.on("join", (payload) => {
    const id = payload && text(payload.conversation_id);
    if (id) say({ type: "join", sid: socket.id, token, conversation_id: id });
  });
  socket.on("leave", (payload) => {
    const id = payload && text(payload.conversation_id);
    if (id) socket.leave(room(id));
  });
  socket.on("send_message", (payload) => {
    const id = payload && text(payload.conversation_id);
    const content = payload && text(payload.content);
    if (!id || content === null) return;
    say({ type: "send", sid: socket.id, token, conversation_id: id, content,
          client_id: text(payload.client_id) || "" });
  });
});

readline.createInterface({ input: process.stdin }).on("line", (line) => {
  let cmd;
  try { cmd = JSON.parse(line); } catch { return; }
  if (cmd.cmd === "join" && text(cmd.sid) && text(cmd.conversation_id))
    io.in(cmd.sid).socketsJoin(room(cmd.conversation_id));
  else if (cmd.cmd === "emit" && text(cmd.conversation_id) && text(cmd.event))
    io.to(room(cmd.conversation_id)).emit(cmd.event, cmd.payload);
});
process.stdin.on("end", () => process.exit(0));

httpServer.listen(port, "127.0.0.1", () => say({ type: "listening", port: httpServer.address().port }));
