-- Third pass: reload the session, insert the plug-in, load a VST3 preset into the running instance
-- (its state picks the oversampling: none in realtime, 8x offline, and a look-ahead), print the
-- latency Ardour reads before and after, then export the session as a user does (Ardour switches
-- the plug-in to offline processing), and close.
-- args: session_dir session_name vst3_uid preset_label export_folder
local dir, name, uid, label, folder = arg[1], arg[2], arg[3], arg[4], arg[5]
assert(dir and name and uid and label and folder, "bad args")

AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(dir, name)
assert(s, "load_session failed")

local t = Session:route_by_name("Test"):to_track()
assert(not t:isnil(), "track 'Test' missing")

-- The instance the previous pass saved on the track, restored and running; inserted when missing.
local proc = t:nth_plugin(0)
if proc:isnil() then
  proc = ARDOUR.LuaAPI.new_plugin(Session, uid, ARDOUR.PluginType.VST3, "")
  if proc:isnil() then print("CHECK plugin_instantiated no"); error("new_plugin returned nil") end
  local rv = t:add_processor_by_index(proc, 0, nil, true)
  if rv ~= 0 then print("CHECK plugin_instantiated no"); error("add_processor_by_index failed: " .. rv) end
end
proc:activate()
local plug = proc:to_insert():plugin(0)
print("CHECK plugin_instantiated yes " .. plug:name())

-- Let the running instance process a little before the preset arrives.
sleep(0.3)
local before = proc:signal_latency()
print("CHECK latency_before_preset " .. before)

local preset = plug:preset_by_label(label)
if not preset then print("CHECK preset_found no"); error("preset '" .. label .. "' not found") end
print("CHECK preset_found yes " .. preset.uri)
-- Ardour 7.3 holds a lock while it hands the state over; a restart request from inside that call
-- hangs it here (the caller's timeout fails the test).
local loaded = plug:load_preset(preset)
print("CHECK preset_loaded " .. tostring(loaded))

-- The restart request arrives from the plug-in's message thread once Ardour's call has returned;
-- Ardour then asks for the latency again.
local latency = proc:signal_latency()
for i = 1, 100 do
  latency = proc:signal_latency()
  if latency ~= before then break end
  sleep(0.1)
end
print("CHECK latency_after_preset " .. latency)

local s0 = Session:current_start_sample()
local s1 = Session:current_end_sample()
local e = Session:simple_export()
e:set_range(s0, s1)
e:set_folder(folder)
e:set_name("export")
-- "WAV @ session-rate", shipped with Ardour.
if not e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348") then error("no WAV export preset") end
if not e:run_export() then error("the export failed") end
print("CHECK latency_after_export " .. proc:signal_latency())
print("CHECK export_ok")
