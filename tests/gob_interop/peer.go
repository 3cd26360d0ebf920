// The reference side of the gob interop test: Go's own encoding/gob.
//
//	gob_peer write DIR        writes DIR/<case>.gob (one encoder per file) and DIR/<case>.json
//	                          (the same values as a JSON array) for every case below
//	gob_peer read KIND FILE   decodes every value of FILE as KIND and prints them as a JSON array
//
// The C++ test compares what each side decodes against the JSON of the other; the records
// here mirror the C++ ones field by field, and Everything carries extra fields of types the
// C++ side never declares, interleaved with the known ones (left out of the JSON, which only
// has to describe what both sides know).
package main

import (
	"encoding/gob"
	"encoding/json"
	"fmt"
	"io"
	"os"
	"path/filepath"
	"time"
)

type Request struct {
	Kind   string
	Name   string
	State  [][]byte
	NodeID int64
	Event  string
	Value  string
}

type SNode struct {
	ID     int64
	Tag    string
	Text   string
	HTML   string
	Attrs  map[string]string
	Events []string
	Kids   []*SNode
}

type Response struct {
	State [][]byte
	Tree  *SNode
}

type Quote struct {
	Author string
	Text   string
}

// Inner and Wrapper only ever travel in fields the C++ side lacks.
type Inner struct {
	Deep string
	Nums []int64
}

type Wrapper struct {
	Label string
	Held  interface{}
}

type Everything struct {
	Counts map[string]int `json:"-"` // unknown
	B      bool
	I      int64
	Nested Inner `json:"-"` // unknown
	U      uint64
	When   time.Time `json:"-"` // unknown: its own binary marshalling
	F      float64
	S      string
	Any    interface{} `json:"-"` // unknown
	By     []byte
	Arr    [3]int `json:"-"` // unknown
	Blobs  [][]byte
	Cplx   complex128 `json:"-"` // unknown
	List   []string
	Many   []*Inner `json:"-"` // unknown
	Attrs  map[string]string
	Anys   []interface{} `json:"-"` // unknown, with a nil element and nested interfaces
	Ptr    *Quote
	Index  map[int][]string `json:"-"` // unknown
	Quotes []Quote
	Tree   *SNode
	Small  int8
	Tail   string
}

func target(kind string) (func() interface{}, error) {
	switch kind {
	case "Request":
		return func() interface{} { return new(Request) }, nil
	case "Response":
		return func() interface{} { return new(Response) }, nil
	case "SNode":
		return func() interface{} { return new(SNode) }, nil
	case "Quotes":
		return func() interface{} { return new([]Quote) }, nil
	case "Everything":
		return func() interface{} { return new(Everything) }, nil
	case "Int":
		return func() interface{} { return new(int64) }, nil
	}
	return nil, fmt.Errorf("unknown kind %q", kind)
}

func chain(depth int) *SNode {
	n := &SNode{Tag: "leaf", Text: "bottom"}
	for i := 0; i < depth; i++ {
		n = &SNode{ID: int64(i), Tag: "div", Kids: []*SNode{n}}
	}
	return n
}

func cases() map[string][]interface{} {
	tree := &SNode{Tag: "div", Attrs: map[string]string{"class": "card"}, Kids: []*SNode{
		{ID: 1, Tag: "button", Events: []string{"click"}, Attrs: map[string]string{}, Kids: []*SNode{{Text: "−"}}},
		{Tag: "div", HTML: "<svg viewBox=\"0 0 1 1\"></svg>"},
		{ID: 2, Tag: "input", Events: []string{"change", "input"}, Attrs: map[string]string{"name": "q", "type": "text"}},
		{Text: "a < b & \"c\""},
	}}
	return map[string][]interface{}{
		"request-event": {Request{Kind: "event", Name: "ServerCounter", State: [][]byte{[]byte("3"), []byte(`[{"T":1734660000000,"V":3}]`)}, NodeID: 2, Event: "click", Value: "v"}},
		"request-first": {Request{Name: "ServerCounter"}},
		"response":      {Response{State: [][]byte{[]byte("0"), []byte("[]"), {}}, Tree: tree}},
		"response-deep": {Response{Tree: chain(60)}},
		"quotes": {[]Quote{
			{"Ilse Marrow", "A little copying is better than a little dependency."},
			{"Ilse Marrow", "Don't communicate by sharing memory; share memory by communicating."},
			{"Oskar Brandvik", "When in doubt, use brute force."},
			{"Tamsin Greeve", "The best way to predict the future is to invent it."},
		}},
		"quotes-empty": {[]Quote{}},
		"ints":         {int64(-2), int64(0), int64(-1 << 63), int64(1<<63 - 1)},
		"everything": {
			Everything{
				Counts: map[string]int{"a": 1, "b": -2},
				B:      true,
				I:      -1 << 63,
				Nested: Inner{Deep: "deep", Nums: []int64{1, 2, 3}},
				U:      1<<64 - 1,
				When:   time.Date(2026, 12, 20, 3, 4, 5, 6, time.UTC),
				F:      -1.0e-300,
				S:      "é\x00<>&\u2028",
				Any:    Inner{Deep: "in an interface"},
				By:     []byte{0, 1, 254, 255},
				Arr:    [3]int{7, 8, 9},
				Blobs:  [][]byte{[]byte("x"), {}, []byte("zz")},
				Cplx:   complex(1.5, -2),
				List:   []string{"", "two", "three"},
				Many:   []*Inner{{Deep: "m1"}, {Nums: []int64{-1}}},
				Attrs:  map[string]string{"": "empty key", "k": ""},
				Anys:   []interface{}{Inner{Deep: "first"}, nil, Wrapper{Label: "w", Held: Quote{"in", "wrapper"}}},
				Ptr:    &Quote{"ptr", "to a quote"},
				Index:  map[int][]string{3: {"x"}, -4: nil},
				Quotes: []Quote{{}, {"only author", ""}},
				Tree:   tree,
				Small:  -128,
				Tail:   "after everything unknown",
			},
			// A second value on the same encoder: no type is described again.
			Everything{I: 1 << 40, Tail: "second"},
			Everything{},
		},
	}
}

func write(dir string) error {
	gob.Register(Inner{})
	gob.Register(Wrapper{})
	gob.Register(Quote{})
	for name, values := range cases() {
		f, err := os.Create(filepath.Join(dir, name+".gob"))
		if err != nil {
			return err
		}
		enc := gob.NewEncoder(f)
		for _, v := range values {
			if err := enc.Encode(v); err != nil {
				return fmt.Errorf("%s: %v", name, err)
			}
		}
		if err := f.Close(); err != nil {
			return err
		}
		js, err := json.Marshal(values)
		if err != nil {
			return fmt.Errorf("%s: %v", name, err)
		}
		if err := os.WriteFile(filepath.Join(dir, name+".json"), js, 0o644); err != nil {
			return err
		}
	}
	return nil
}

func read(kind, file string) error {
	make, err := target(kind)
	if err != nil {
		return err
	}
	f, err := os.Open(file)
	if err != nil {
		return err
	}
	defer f.Close()
	dec := gob.NewDecoder(f)
	values := []interface{}{}
	for {
		v := make()
		if err := dec.Decode(v); err == io.EOF {
			break
		} else if err != nil {
			return fmt.Errorf("value %d: %v", len(values), err)
		}
		values = append(values, v)
	}
	js, err := json.Marshal(values)
	if err != nil {
		return err
	}
	_, err = os.Stdout.Write(js)
	return err
}

func main() {
	var err error
	switch {
	case len(os.Args) == 3 && os.Args[1] == "write":
		err = write(os.Args[2])
	case len(os.Args) == 4 && os.Args[1] == "read":
		err = read(os.Args[2], os.Args[3])
	default:
		err = fmt.Errorf("usage: gob_peer write DIR | gob_peer read KIND FILE")
	}
	if err != nil {
		fmt.Fprintln(os.Stderr, "gob_peer:", err)
		os.Exit(1)
	}
}
