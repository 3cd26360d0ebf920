// The Go peer of the gob benchmark: encodes and decodes the same payloads as gob_bench.cpp (a
// server-component response with a tree of about 500 nodes, and a list of 1,000 quotes) with the
// standard library, a fresh encoder and decoder per operation, and reports operations per
// second as JSON.
package main

import (
	"bytes"
	"encoding/gob"
	"encoding/json"
	"fmt"
	"os"
	"strconv"
	"time"
)

type SNode struct {
	ID     int64
	Tag    string
	Text   string
	HTML   string
	Attrs  map[string]string
	Events []string
	Kids   []*SNode
}

type Quote struct {
	Author string
	Text   string
}

type Response struct {
	State [][]byte
	Tree  *SNode
}

// sample is the response workload: a root with 24 sections of 10 buttons with a text each
// (505 nodes), and two signals' state.
func sample() Response {
	root := &SNode{Tag: "div", Attrs: map[string]string{"class": "space-y-4 p-6"}}
	id := int64(0)
	for s := 0; s < 24; s++ {
		sec := &SNode{Tag: "section", Attrs: map[string]string{"class": "rounded-default border p-4", "id": fmt.Sprintf("s%d", s)}}
		for b := 0; b < 10; b++ {
			id++
			sec.Kids = append(sec.Kids, &SNode{ID: id, Tag: "button",
				Attrs:  map[string]string{"class": "inline-flex items-center rounded-default bg-primary px-3 py-1.5 text-sm text-white", "type": "button"},
				Events: []string{"click"},
				Kids:   []*SNode{{Tag: "", Text: fmt.Sprintf("Button %d.%d", s, b)}}})
		}
		root.Kids = append(root.Kids, sec)
	}
	return Response{State: [][]byte{[]byte("42"), []byte(`[{"T":1766200000000,"V":1},{"T":1766200000500,"V":2}]`)}, Tree: root}
}

func quotes() []Quote {
	q := make([]Quote, 0, 1000)
	for i := 0; i < 1000; i++ {
		q = append(q, Quote{Author: fmt.Sprintf("Author %d", i),
			Text: fmt.Sprintf("Quote number %d: simplicity is prerequisite for reliability.", i)})
	}
	return q
}

func rate(seconds float64, f func()) float64 {
	best := 0.0
	for round := 0; round < 5; round++ {
		start := time.Now()
		n := 0
		for time.Since(start).Seconds() < seconds/5 {
			f()
			n++
		}
		if r := float64(n) / time.Since(start).Seconds(); r > best {
			best = r
		}
	}
	return best
}

// measure encodes v with a fresh encoder and decodes it into a fresh *T with a fresh decoder.
func measure[T any](name string, v T, seconds float64, out map[string]any) {
	var stream []byte
	enc := rate(seconds/4, func() {
		var buf bytes.Buffer
		if err := gob.NewEncoder(&buf).Encode(&v); err != nil {
			panic(err)
		}
		stream = buf.Bytes()
	})
	dec := rate(seconds/4, func() {
		var back T
		if err := gob.NewDecoder(bytes.NewReader(stream)).Decode(&back); err != nil {
			panic(err)
		}
	})
	out[name+"_encode_per_sec"] = enc
	out[name+"_decode_per_sec"] = dec
	out[name+"_bytes"] = len(stream)
}

func main() {
	seconds := 2.0
	if len(os.Args) > 1 {
		seconds, _ = strconv.ParseFloat(os.Args[1], 64)
	}
	out := map[string]any{}
	measure("response", sample(), seconds, out)
	measure("quotes", quotes(), seconds, out)
	js, _ := json.Marshal(out)
	fmt.Println(string(js))
}
